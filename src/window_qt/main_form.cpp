#include "window_qt/main_form.h"

#include <Qsci/qsciscintilla.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QList>
#include <QMimeData>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QStringList>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "envelope/summary_text.h"
#include "files/user_locale.h"
#include "form/form_design.h"
#include "form/sample_file_run.h"
#include "form/sample_form.h"
#include "scintilla/scintilla_editor.h"
#include "window_qt/design_font.h"
#include "window_qt/file_chooser.h"
#include "window_qt/scintilla_qt.h"
#include "window_qt/user_dialogs.h"
#include "window_qt/whole_text_copy.h"

namespace morvelin::window_qt {
namespace {

// The window was designed on a 120 pixels-per-inch screen. Qt lays out in
// device-independent pixels of 1/96 inch and scales those to the screen, so
// every designed length is converted once and the rest is Qt's.
int FromDesign(int design_pixels) { return qRound(design_pixels * 96.0 / 120.0); }

QRect FromDesign(form::DesignRect r) {
  return QRect(FromDesign(r.left), FromDesign(r.top), FromDesign(r.width), FromDesign(r.height));
}

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Qt's name filters, "Wave Files (8Bits) (*.WAV)"; the dialog shows each by
// its name alone (HideNameFilterDetails).
QStringList SampleNameFilters() {
  QStringList filters;
  for (const form::SampleFilter& filter : form::kSampleFilters) {
    filters.append(FromUtf8(filter.name) + QStringLiteral(" (") + FromUtf8(filter.pattern) + u')');
  }
  return filters;
}

// The dialog tells the chosen filter as it shows it, by its name.
std::size_t SampleFilterShownAs(const QString& shown) {
  const QStringList filters = SampleNameFilters();
  for (qsizetype i = 0; i < filters.size(); ++i) {
    if (filters[i] == shown || filters[i].startsWith(shown + QStringLiteral(" ("))) {
      return static_cast<std::size_t>(i);
    }
  }
  return 0;
}

QString FromPath(const std::filesystem::path& path) {
  return QString::fromStdU16String(path.u16string());
}

// From UTF-16 as Qt keeps it, never through a local 8-bit encoding.
std::filesystem::path ToPath(const QString& path) {
  return std::filesystem::path(path.toStdU16String());
}

// The files of a drop, or none when it holds anything but local files.
std::vector<std::filesystem::path> DroppedFiles(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return {};
  std::vector<std::filesystem::path> files;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    files.push_back(ToPath(url.toLocalFile()));
  }
  return files;
}

bool TakesDrop(const QMimeData* data) {
  return form::DroppedSample(DroppedFiles(data)).has_value();
}

void SetUpTextArea(QsciScintilla& area) {
  // The editor's accessibility support counts the characters from the start
  // of the text to the caret whenever the view changes, and to each edit when
  // it is told of one: a long pause each time near the end of a large
  // document (bench/README.md). A plain editable-text interface stands in for
  // it, and the editor tells of no edits (nothing here listens).
  if (QAccessibleInterface* editors_own = QAccessible::queryAccessibleInterface(&area)) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(editors_own));
  }
  QAccessible::registerAccessibleInterface(new QAccessibleWidget(&area, QAccessible::EditableText));
  area.setFont(DesignFont());
  area.setFrameShape(QFrame::NoFrame);
  const scintilla::ScintillaEditor editor = EditorOf(area);
  scintilla::SetUpTextArea(editor, form::InstructionText(editor.LineBreak()));
}

}  // namespace

// The form's view on the window's widgets, and its boxes and dialog on the
// window's services.
class TForm1::Skin final : public form::FormView, public form::UserLocale {
 public:
  explicit Skin(TForm1& window) : window_(window), documents_(EditorOf(*window.RichEdit1)) {}

  form::TextAreaDocuments& TextArea() override { return documents_; }

  void SetTextAreaRedraw(bool on) override { window_.RichEdit1->setUpdatesEnabled(on); }

  // The bar repaints itself at once when a move shows: the run lets no paint
  // event through.
  void ShowProgress(const form::ProgressBarState& state) override {
    window_.ProgressBar1->setRange(state.minimum, state.maximum);
    window_.ProgressBar1->setValue(state.position);
  }

  void SetVisible(form::FormButton button, bool visible) override {
    (button == form::FormButton::kCopy ? window_.Button1 : window_.Button3)->setVisible(visible);
  }

  void ShowInformation(std::string_view message) override {
    window_.services_.dialogs.ShowInformation(window_, FromUtf8(message));
  }

  void ShowError(std::string_view message) override {
    window_.services_.dialogs.ShowError(window_, FromUtf8(message));
  }

  // Whatever a cancelled dialog was left showing, it opens on the preset.
  std::optional<form::OpenDialogChoice> ExecuteOpenDialog(
      const form::OpenDialogPreset& preset) override {
    QFileDialog& dialog = *window_.JvOpenDialog1;
    dialog.selectNameFilter(SampleNameFilters().at(static_cast<qsizetype>(preset.filter)));
    dialog.selectFile(FromPath(preset.path));
    if (!window_.services_.files.Execute(dialog)) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return form::OpenDialogChoice{ToPath(chosen.first()),
                                  SampleFilterShownAs(dialog.selectedNameFilter())};
  }

  void CopyWholeText() override {
    window_qt::CopyWholeText(*window_.RichEdit1, window_.services_.memory,
                             window_.selection_server_);
  }

  std::string DecimalSeparator() override { return std::string(1, files::UserDecimalSeparator()); }

 private:
  TForm1& window_;
  scintilla::ScintillaDocuments documents_;
};

TForm1::TForm1(const WindowServices& services, std::optional<std::int64_t> largest_sample_bytes,
               QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Button1(new QPushButton(this)),
      Button3(new QPushButton(this)),
      ProgressBar1(new QProgressBar(this)),
      RichEdit1(new QsciScintilla(this)),
      JvOpenDialog1(new QFileDialog(this)),
      services_(services),
      component_name_(QStringLiteral("Form1")) {
  setObjectName(component_name_);
  setWindowTitle(component_name_);
  connect(this, &QObject::objectNameChanged, this, &TForm1::FollowComponentName);

  setFixedSize(FromDesign(form::kClientWidth), FromDesign(form::kClientHeight));
  setBackgroundRole(QPalette::Button);
  setFont(DesignFont());

  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setText(FromUtf8(form::kCopyButtonCaption));
  Button1->setGeometry(FromDesign(form::kButton1Rect));
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);

  Button3->setObjectName(QStringLiteral("Button3"));
  Button3->setText(FromUtf8(form::kOpenButtonCaption));
  Button3->setGeometry(FromDesign(form::kButton3Rect));
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);

  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(FromDesign(form::kProgressBar1Rect));
  ProgressBar1->setRange(form::ProgressBarState{}.minimum, form::ProgressBarState{}.maximum);
  ProgressBar1->setValue(form::ProgressBarState{}.position);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setFocusPolicy(Qt::NoFocus);

  RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
  RichEdit1->setGeometry(FromDesign(form::kRichEdit1Rect));
  SetUpTextArea(*RichEdit1);
  skin_ = std::make_unique<Skin>(*this);
  form_ = std::make_unique<form::SampleForm>(
      *skin_,
      form::FormServices{services.samples, services.counter, services.progress_clock,
                         services.memory, *skin_},
      largest_sample_bytes);
  RichEdit1->installEventFilter(this);
  // Files dropped on the text area are the window's, not text to insert.
  RichEdit1->viewport()->installEventFilter(this);
  setAcceptDrops(true);

  SetUpOpenDialog();

  QWidget::setTabOrder(Button1, Button3);
  QWidget::setTabOrder(Button3, RichEdit1);

  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::RunCommand(const std::function<void()>& command) { form_->RunCommand(command); }

// Tab moves the focus out of the text area, as in the other controls; the
// editor would otherwise type it.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == RichEdit1->viewport()) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!drag->mimeData()->hasUrls()) break;
        if (TakesDrop(drag->mimeData())) {
          drag->acceptProposedAction();
        } else {
          drag->ignore();
        }
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasUrls()) break;
        dropEvent(drop);
        return true;
      }
      default:
        break;
    }
  }
  if (watched == RichEdit1 && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool plain = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
    const bool shift = (key->modifiers() & Qt::ShiftModifier) != 0;
    if (plain && (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && shift))) {
      return focusNextPrevChild(false);
    }
    if (plain && key->key() == Qt::Key_Tab) {
      return focusNextPrevChild(true);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (TakesDrop(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

// The conversion runs once the drop is over: its summary box must not hold
// up the program the file was dragged from.
void TForm1::dropEvent(QDropEvent* event) {
  std::vector<std::filesystem::path> files = DroppedFiles(event->mimeData());
  if (!form::DroppedSample(files)) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  QMetaObject::invokeMethod(
      this, [this, files = std::move(files)] { form_->DropFiles(files); }, Qt::QueuedConnection);
}

void TForm1::Button1Click() { form_->Button1Click(); }

void TForm1::Button3Click() { form_->Button3Click(); }

void TForm1::ConvertSample(const QString& path) { form_->ConvertSample(ToPath(path)); }

form::FormView& TForm1::View() { return *skin_; }

// Any file may be chosen or typed, existing or not: the conversion reports
// one it cannot read. Filters match names in any case (kick.wav, KICK.WAV).
void TForm1::SetUpOpenDialog() {
  JvOpenDialog1->setObjectName(QStringLiteral("JvOpenDialog1"));
  JvOpenDialog1->setWindowTitle(FromUtf8(form::kOpenDialogTitle));
  JvOpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
  JvOpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  JvOpenDialog1->setFileMode(QFileDialog::AnyFile);
  JvOpenDialog1->setFilter(JvOpenDialog1->filter() & ~QDir::CaseSensitive);
  JvOpenDialog1->setOption(QFileDialog::HideNameFilterDetails);
  JvOpenDialog1->setNameFilters(SampleNameFilters());
  JvOpenDialog1->setSizeGripEnabled(true);
}

// Runs once construction is complete, before the window is first shown; the
// caption follows the new name, so the window is never seen as "Form1".
void TForm1::FormCreate() { setObjectName(FromUtf8(form::kFormName)); }

// A window whose caption is its component name keeps the two together when
// the name changes; a caption set to anything else stays.
void TForm1::FollowComponentName(const QString& new_name) {
  if (windowTitle() == component_name_) {
    setWindowTitle(new_name);
  }
  component_name_ = new_name;
}

}  // namespace morvelin::window_qt
