#include "main_form.h"

#include <Qsci/qsciscintilla.h>

#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QStringList>

#include <array>
#include <exception>

#include "design_font.h"
#include "error_text.h"
#include "user_dialogs.h"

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

QString InstructionText() {
  QStringList lines;
  for (const char* line : kInstructionLines) {
    lines.append(QString::fromLatin1(line));
  }
  return lines.join(u'\n');
}

void SetUpTextArea(QsciScintilla& area) {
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

TForm1::TForm1(UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Button1(new QPushButton(this)),
      Button3(new QPushButton(this)),
      ProgressBar1(new QProgressBar(this)),
      RichEdit1(new QsciScintilla(this)),
      JvOpenDialog1(new QFileDialog(this)),
      dialogs_(dialogs),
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

  JvOpenDialog1->setObjectName(QStringLiteral("JvOpenDialog1"));

  QWidget::setTabOrder(Button1, Button3);
  QWidget::setTabOrder(Button3, RichEdit1);

  FormCreate();
}

void TForm1::RunCommand(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& error) {
    dialogs_.ShowError(*this, ErrorDisplayText(QString::fromUtf8(error.what())));
  } catch (...) {
    dialogs_.ShowError(*this, QStringLiteral("Unknown error."));
  }
}

// Tab moves the focus out of the text area, as in the other controls; the
// editor would otherwise type it.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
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

// The copy command is not written yet.
void TForm1::Button1Click() {}

// The open-and-convert command is not written yet.
void TForm1::Button3Click() {}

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
