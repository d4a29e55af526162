#include "main_form.h"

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

#include <array>
#include <exception>
#include <filesystem>
#include <optional>

#include "design_font.h"
#include "error_text.h"
#include "file_chooser.h"
#include "sample_file_run.h"
#include "summary_text.h"
#include "user_dialogs.h"
#include "whole_text_copy.h"
#include "window_sinks.h"

namespace morvelin {
namespace {

// The window was designed on a 120 pixels-per-inch screen. Qt lays out in
// device-independent pixels of 1/96 inch and scales those to the screen, so
// every designed length is converted once and the rest is Qt's.
int FromDesign(int design_pixels) { return qRound(design_pixels * 96.0 / 120.0); }

struct DesignRect {
  int left;
  int top;
  int width;
  int height;
};

QRect FromDesign(DesignRect r) {
  return QRect(FromDesign(r.left), FromDesign(r.top), FromDesign(r.width), FromDesign(r.height));
}

constexpr int kClientWidth = 376;
constexpr int kClientHeight = 659;
constexpr DesignRect kButton1Rect{8, 597, 362, 54};
constexpr DesignRect kButton3Rect{8, 8, 361, 49};
constexpr DesignRect kProgressBar1Rect{8, 64, 361, 21};
constexpr DesignRect kRichEdit1Rect{8, 91, 361, 500};

constexpr std::array<const char*, 25> kInstructionLines = {
    "=========",
    "|MORVELIN|",
    "=========",
    "",
    "This is a beta-version. For test purposes only.",
    "You'll have to load small 8Bits MONO samples ",
    "less than 100Kb and with 11KHz or 22KHz max.",
    "Warning it has not been optimized.",
    "The conversion uses no threading technology,",
    "it works in the foreground and takes 100% ",
    "of the computer activity.",
    "",
    "Once the enveloppe is created (XML format),",
    "copy it to the clipboard, create a 1 point",
    "enveloppe in Renoise, zoom it to the max",
    "and paste the XML inside (there's a button",
    "under the envelope editor).",
    "",
    "The best way to crash your computer with ",
    "this tool is to load a 26MB stereo song with it",
    "or to paste ultra big envelopes into a",
    "small sized pattern.",
    "",
    "The next  version will handle more sample ",
    "rates and will be faster.",
};

// The dialog shows each filter by its name alone (HideNameFilterDetails).
const QStringList kSampleFilters = {
    QStringLiteral("Wave Files (8Bits) (*.WAV)"),
    QStringLiteral("Raw Files (8Bits) (*.RAW)"),
    QStringLiteral("Voc Files (8Bits) (*.VOC)"),
};

// The dialog tells the chosen filter as it shows it, by its name.
QString SampleFilterShownAs(const QString& shown) {
  for (const QString& filter : kSampleFilters) {
    if (filter == shown || filter.startsWith(shown + QStringLiteral(" ("))) return filter;
  }
  return kSampleFilters.first();
}

// A drop the window takes: exactly one local file.
std::optional<QString> DroppedSampleFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return std::nullopt;
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.first().isLocalFile()) return std::nullopt;
  return urls.first().toLocalFile();
}

QString InstructionText() {
  QStringList lines;
  for (const char* line : kInstructionLines) {
    lines.append(QString::fromLatin1(line));
  }
  return lines.join(u'\n');
}

void SetUpTextArea(QsciScintilla& area) {
  // The editor's accessibility support counts the characters from the start
  // of the text to the caret whenever the view changes, and to each edit when
  // it is told of one: seconds each time near the end of a large document. A
  // plain editable-text interface stands in for it, and the editor tells of
  // no edits (nothing here listens).
  if (QAccessibleInterface* editors_own = QAccessible::queryAccessibleInterface(&area)) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(editors_own));
  }
  QAccessible::registerAccessibleInterface(new QAccessibleWidget(&area, QAccessible::EditableText));
  area.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0UL);
  area.setUtf8(true);
  area.setFont(DesignFont());
  area.setFrameShape(QFrame::NoFrame);
  area.setMargins(0);
  area.setWrapMode(QsciScintilla::WrapNone);
  area.SendScintilla(QsciScintillaBase::SCI_SETHSCROLLBAR, false);
  area.SendScintilla(QsciScintillaBase::SCI_SETVSCROLLBAR, false);
  area.setText(InstructionText());
  area.convertEols(area.eolMode());
}

}  // namespace

TForm1::TForm1(const WindowServices& services, std::int64_t largest_sample_bytes, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Button1(new QPushButton(this)),
      Button3(new QPushButton(this)),
      ProgressBar1(new QProgressBar(this)),
      RichEdit1(new QsciScintilla(this)),
      JvOpenDialog1(new QFileDialog(this)),
      services_(services),
      largest_sample_bytes_(largest_sample_bytes),
      component_name_(QStringLiteral("Form1")) {
  setObjectName(component_name_);
  setWindowTitle(component_name_);
  connect(this, &QObject::objectNameChanged, this, &TForm1::FollowComponentName);

  setFixedSize(FromDesign(kClientWidth), FromDesign(kClientHeight));
  setBackgroundRole(QPalette::Button);
  setFont(DesignFont());

  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setText(QStringLiteral("COPY TO CLIPBOARD"));
  Button1->setGeometry(FromDesign(kButton1Rect));
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);

  Button3->setObjectName(QStringLiteral("Button3"));
  Button3->setText(QStringLiteral("OPEN 8BITS MONO 11KHz or 22KHz RAW SAMPLE WAVE"));
  Button3->setGeometry(FromDesign(kButton3Rect));
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);

  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(FromDesign(kProgressBar1Rect));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setFocusPolicy(Qt::NoFocus);

  RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
  RichEdit1->setGeometry(FromDesign(kRichEdit1Rect));
  SetUpTextArea(*RichEdit1);
  RichEdit1->installEventFilter(this);
  // Files dropped on the text area are the window's, not text to insert.
  RichEdit1->viewport()->installEventFilter(this);
  setAcceptDrops(true);

  SetUpOpenDialog();

  QWidget::setTabOrder(Button1, Button3);
  QWidget::setTabOrder(Button3, RichEdit1);

  FormCreate();
}

void TForm1::RunCommand(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& error) {
    services_.dialogs.ShowError(*this, ErrorDisplayText(QString::fromUtf8(error.what())));
  } catch (...) {
    services_.dialogs.ShowError(*this, QStringLiteral("Unknown error."));
  }
}

// Tab moves the focus out of the text area, as in the other controls; the
// editor would otherwise type it.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == RichEdit1->viewport()) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!drag->mimeData()->hasUrls()) break;
        if (DroppedSampleFile(drag->mimeData())) {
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
  if (DroppedSampleFile(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

// The conversion runs once the drop is over: its summary box must not hold
// up the program the file was dragged from.
void TForm1::dropEvent(QDropEvent* event) {
  const std::optional<QString> path = DroppedSampleFile(event->mimeData());
  if (!path) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  QMetaObject::invokeMethod(
      this, [this, file = *path] { RunCommand([this, &file] { ConvertSample(file); }); },
      Qt::QueuedConnection);
}

void TForm1::Button1Click() {
  RunCommand([this] {
    CopyWholeText(*RichEdit1, services_.memory, selection_server_);
    services_.dialogs.ShowInformation(
        *this, QStringLiteral("The XML envelope has been copied in the Windows clipboard."));
  });
}

void TForm1::Button3Click() {
  RunCommand([this] {
    PresetOpenDialog();
    if (!services_.files.Execute(*JvOpenDialog1)) return;
    const QStringList chosen = JvOpenDialog1->selectedFiles();
    if (chosen.isEmpty()) return;
    last_chosen_path_ = chosen.first();
    last_chosen_filter_ = SampleFilterShownAs(JvOpenDialog1->selectedNameFilter());
    ConvertSample(last_chosen_path_);
  });
}

void TForm1::ConvertSample(const QString& path) {
  const ConversionResult result = RunConversion(path);
  services_.dialogs.ShowInformation(
      *this, QString::fromStdString(
                 SummaryMessage(result.byte_count, ElapsedSecondsText(result.elapsed_seconds))));
  ShowButtons();
}

// The sinks go with the run, and the previous document with them, before the
// summary box waits for the user.
ConversionResult TForm1::RunConversion(const QString& path) {
  EditorTextSink text(*RichEdit1, services_.memory);
  ProgressBarSink progress(*ProgressBar1);
  HiddenButtonsBusyIndicator busy(*Button1, *Button3);
  try {
    // From UTF-16 as Qt keeps it, never through a local 8-bit encoding.
    return ConvertSampleFile(std::filesystem::path(path.toStdU16String()), services_.samples, text,
                             progress, busy, services_.counter, largest_sample_bytes_);
  } catch (...) {
    progress.Restore();
    ShowButtons();
    throw;
  }
}

void TForm1::ShowButtons() {
  Button1->setVisible(true);
  Button3->setVisible(true);
}

// Any file may be chosen or typed, existing or not: the conversion reports
// one it cannot read. Filters match names in any case (kick.wav, KICK.WAV).
void TForm1::SetUpOpenDialog() {
  JvOpenDialog1->setObjectName(QStringLiteral("JvOpenDialog1"));
  JvOpenDialog1->setWindowTitle(QStringLiteral("LOAD 8 BITS MONO SAMPLE"));
  JvOpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
  JvOpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  JvOpenDialog1->setFileMode(QFileDialog::AnyFile);
  JvOpenDialog1->setFilter(JvOpenDialog1->filter() & ~QDir::CaseSensitive);
  JvOpenDialog1->setOption(QFileDialog::HideNameFilterDetails);
  JvOpenDialog1->setNameFilters(kSampleFilters);
  JvOpenDialog1->setSizeGripEnabled(true);
}

// Whatever a cancelled dialog was left showing, it opens on the last accepted
// choice, or on the first filter and an empty name before any.
void TForm1::PresetOpenDialog() {
  JvOpenDialog1->selectNameFilter(last_chosen_filter_.isEmpty() ? kSampleFilters.first()
                                                                : last_chosen_filter_);
  JvOpenDialog1->selectFile(last_chosen_path_);
}

// Runs once construction is complete, before the window is first shown; the
// caption follows the new name, so the window is never seen as "Form1".
void TForm1::FormCreate() { setObjectName(QStringLiteral("MORVELIN")); }

// A window whose caption is its component name keeps the two together when
// the name changes; a caption set to anything else stays.
void TForm1::FollowComponentName(const QString& new_name) {
  if (windowTitle() == component_name_) {
    setWindowTitle(new_name);
  }
  component_name_ = new_name;
}

}  // namespace morvelin
