#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QImage>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QScrollBar>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "envelope/conversion_error.h"
#include "envelope/sinks.h"
#include "form/memory_gauge.h"
#include "support/documents.h"
#include "window_qt/application.h"
#include "window_qt/main_form.h"
#include "window_qt/recording_dialogs.h"
#include "window_qt/scripted_file_chooser.h"

using Command = std::function<void()>;
Q_DECLARE_METATYPE(Command)

namespace morvelin::window_qt {
namespace {

// The 25 instruction lines, typed out by hand in the fixture; lines 6, 10,
// 19 and 24 end in a space.
const QStringList kInstructions =
    QString::fromStdString(
        test_support::ReadWholeFile(test_support::FixturePath("instructions.txt")))
        .split(u'\n');

QStringList TextAreaLines(const QsciScintilla& area) {
  QStringList lines;
  for (int i = 0; i < area.lines(); ++i) {
    QString line = area.text(i);
    while (line.endsWith(u'\n') || line.endsWith(u'\r')) {
      line.chop(1);
    }
    lines.append(line);
  }
  return lines;
}

// The window was designed in pixels of a 120 pixels-per-inch screen; Qt lays
// out in device-independent pixels of 1/96 inch. A designed value therefore
// lands at 96/120 of itself, give or take half a pixel of rounding.
void CheckDesignedValue(const char* what, int actual, int designed) {
  const double expected = designed * 96.0 / 120.0;
  QVERIFY2(qAbs(actual - expected) <= 0.5,
           qPrintable(QStringLiteral("%1 is %2, designed %3 (expected %4)")
                          .arg(QString::fromLatin1(what))
                          .arg(actual)
                          .arg(designed)
                          .arg(expected)));
}

}  // namespace

class MainFormTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetUpApplication(); }

  void init() {
    dialogs_ = std::make_unique<RecordingDialogs>();
    form_ = std::make_unique<TForm1>(
        WindowServices{*dialogs_, files_, counter_, counter_, memory_, samples_});
  }

  void cleanup() {
    form_.reset();
    dialogs_.reset();
  }

  void captionReadsMorvelinFromTheStart() {
    QCOMPARE(form_->objectName(), QStringLiteral("MORVELIN"));
    QCOMPARE(form_->windowTitle(), QStringLiteral("MORVELIN"));
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QCOMPARE(form_->windowHandle()->title(), QStringLiteral("MORVELIN"));
  }

  void applicationTitleAndVersion() {
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Morvelin"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0.0.0"));
  }

  void captionFollowsTheNameOnlyWhileTheyAreEqual_data() {
    QTest::addColumn<bool>("retitled");
    QTest::addColumn<QString>("shown");
    QTest::newRow("caption is the name") << false << "RENAMED";
    QTest::newRow("caption set apart") << true << "Own caption";
  }

  void captionFollowsTheNameOnlyWhileTheyAreEqual() {
    QFETCH(bool, retitled);
    QFETCH(QString, shown);
    if (retitled) {
      form_->setWindowTitle(QStringLiteral("Own caption"));
    }
    form_->setObjectName(QStringLiteral("RENAMED"));
    QCOMPARE(form_->windowTitle(), shown);
  }

  void controlsCarryTheirNames() {
    const std::pair<const QObject*, QString> named[] = {
        {form_->Button1, "Button1"},
        {form_->Button3, "Button3"},
        {form_->ProgressBar1, "ProgressBar1"},
        {form_->RichEdit1, "RichEdit1"},
        {form_->JvOpenDialog1, "JvOpenDialog1"},
    };
    for (const auto& [control, name] : named) {
      QCOMPARE(control->objectName(), name);
      QCOMPARE(control->parent(), form_.get());
    }
  }

  void buttonCaptions() {
    QCOMPARE(form_->Button1->text(), QStringLiteral("COPY TO CLIPBOARD"));
    QCOMPARE(form_->Button3->text(),
             QStringLiteral("OPEN 8BITS MONO 11KHz or 22KHz RAW SAMPLE WAVE"));
  }

  void textAreaHoldsTheInstructionsExactly() {
    QCOMPARE(TextAreaLines(*form_->RichEdit1), kInstructions);
  }

  void progressBarStartsEmptyOverZeroToHundred() {
    QCOMPARE(form_->ProgressBar1->minimum(), 0);
    QCOMPARE(form_->ProgressBar1->maximum(), 100);
    QCOMPARE(form_->ProgressBar1->value(), 0);
  }

  void controlsSitWhereDesigned_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("designed");
    QTest::newRow("Button1") << "Button1" << QRect(8, 597, 362, 54);
    QTest::newRow("Button3") << "Button3" << QRect(8, 8, 361, 49);
    QTest::newRow("ProgressBar1") << "ProgressBar1" << QRect(8, 64, 361, 21);
    QTest::newRow("RichEdit1") << "RichEdit1" << QRect(8, 91, 361, 500);
  }

  void controlsSitWhereDesigned() {
    QFETCH(QString, control);
    QFETCH(QRect, designed);
    const auto* widget = form_->findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    const QRect actual = widget->geometry();
    CheckDesignedValue("left", actual.left(), designed.left());
    CheckDesignedValue("top", actual.top(), designed.top());
    CheckDesignedValue("width", actual.width(), designed.width());
    CheckDesignedValue("height", actual.height(), designed.height());
  }

  // At a device pixel ratio of 1.25 (a 120 pixels-per-inch screen) the client
  // area is the designed 376 x 659 device pixels; at 1 it is 0.8 of that.
  void clientAreaIsTheDesignedSizeInDevicePixels() {
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    const qreal ratio = form_->devicePixelRatioF();
    if (const int font_dpi = qEnvironmentVariableIntValue("QT_FONT_DPI"); font_dpi != 0) {
      QCOMPARE(ratio, font_dpi / 96.0);
    }
    const auto device_pixels = [ratio](int designed) { return qRound(designed * ratio * 0.8); };
    QCOMPARE(qRound(form_->width() * ratio), device_pixels(376));
    QCOMPARE(qRound(form_->height() * ratio), device_pixels(659));
  }

  void windowHasAFixedSizeAndOnlyACloseButton() {
    QCOMPARE(form_->minimumSize(), form_->maximumSize());
    const Qt::WindowFlags flags = form_->windowFlags();
    QCOMPARE(form_->windowType(), Qt::Window);  // a Qt::Tool window gets no taskbar entry
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  }

  void fontIsTahomaAtTheDesignedHeight_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("window") << "MORVELIN";
    QTest::newRow("Button1") << "Button1";
    QTest::newRow("Button3") << "Button3";
    QTest::newRow("ProgressBar1") << "ProgressBar1";
    QTest::newRow("RichEdit1") << "RichEdit1";
  }

  void fontIsTahomaAtTheDesignedHeight() {
    QFETCH(QString, control);
    const QWidget* widget =
        control == form_->objectName() ? form_.get() : form_->findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    const QFontInfo font(widget->font());
    CheckDesignedValue("character height", font.pixelSize(), 13);
    if (!QFile::exists(QStringLiteral(MORVELIN_TAHOMA_FILE))) {
      QSKIP("no Tahoma to load: the system's sans-serif stands in");
    }
    QCOMPARE(font.family(), QStringLiteral("Tahoma"));
  }

  void focusStartsOnButton1() {
    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QCOMPARE(QApplication::focusWidget(), form_->Button1);
  }

  void tabCyclesTheTwoButtonsAndTheTextArea_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("visited");
    const QStringList forward = {"Button3", "RichEdit1", "Button1"};
    const QStringList backward = {"RichEdit1", "Button3", "Button1"};
    QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << forward;
    QTest::newRow("Shift+Tab") << int(Qt::Key_Tab) << int(Qt::ShiftModifier) << backward;
    QTest::newRow("Backtab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << backward;
  }

  void tabCyclesTheTwoButtonsAndTheTextArea() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, visited);
    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    for (const QString& expected : visited) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
      QVERIFY(QApplication::focusWidget() != nullptr);
      QCOMPARE(QApplication::focusWidget()->objectName(), expected);
    }
    QCOMPARE(TextAreaLines(*form_->RichEdit1), kInstructions);
  }

  void textAreaHasNoBorderNoWrapAndNoScrollBars() {
    QsciScintilla& area = *form_->RichEdit1;
    for (int i = 0; i < 100; ++i) {
      area.append(QStringLiteral("\n") + QString(300, u'x'));
    }
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QCOMPARE(area.frameWidth(), 0);
    QCOMPARE(area.SendScintilla(QsciScintillaBase::SCI_WRAPCOUNT, area.lines() - 1), 1L);
    QVERIFY(!area.horizontalScrollBar()->isVisible());
    QVERIFY(!area.verticalScrollBar()->isVisible());
  }

  void selectionStaysVisibleWithoutFocus() {
    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QsciScintilla& area = *form_->RichEdit1;
    const QImage unselected = area.grab().toImage();
    area.setFocus();
    area.selectAll();
    form_->Button3->setFocus();
    QVERIFY(!area.hasFocus());
    QVERIFY(area.hasSelectedText());
    QVERIFY(area.grab().toImage() != unselected);
  }

  void failedCommandEndsInTheErrorDisplay_data() {
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("shown");
    QTest::newRow("conversion error") << Command([] {
      throw envelope::ConversionError("Cannot open /tmp/missing.wav: No such file");
    }) << "Cannot open /tmp/missing.wav: No such file.";
    QTest::newRow("message with its full stop")
        << Command([] { throw envelope::ConversionError("No high rate timer on this system."); })
        << "No high rate timer on this system.";
    QTest::newRow("standard library error")
        << Command([] { throw std::bad_alloc(); }) << "std::bad_alloc.";
    QTest::newRow("not an exception class") << Command([] { throw 42; }) << "Unknown error.";
  }

  // The failing command runs from a click, so anything that escaped the
  // boundary would go through Qt's event dispatch and fail the test.
  void failedCommandEndsInTheErrorDisplay() {
    QFETCH(Command, command);
    QFETCH(QString, shown);
    ConnectToButton3(command);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QCOMPARE(dialogs_->shown.size(), size_t{1});
    QCOMPARE(dialogs_->shown[0].kind, RecordingDialogs::Kind::kError);
    QCOMPARE(dialogs_->shown[0].owner, form_.get());
    QCOMPARE(dialogs_->shown[0].message, shown);
  }

  void windowTakesInputAfterAFailedCommand() {
    ConnectToButton3([] { throw std::runtime_error("Read error"); });
    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QCOMPARE(dialogs_->shown.size(), size_t{2});

    form_->RichEdit1->setFocus();
    form_->RichEdit1->setCursorPosition(3, 0);
    QTest::keyClicks(form_->RichEdit1, QStringLiteral("typed"));
    QCOMPARE(TextAreaLines(*form_->RichEdit1).at(3), QStringLiteral("typed"));
  }

  void succeededCommandShowsNothing() {
    bool ran = false;
    form_->RunCommand([&ran] { ran = true; });
    QVERIFY(ran);
    QVERIFY(dialogs_->shown.empty());
  }

 private:
  void ConnectToButton3(const Command& command) {
    connect(form_->Button3, &QPushButton::clicked, form_.get(),
            [this, command] { form_->RunCommand(command); });
  }

  std::unique_ptr<RecordingDialogs> dialogs_;
  ScriptedFileChooser files_;
  envelope::SteadyClockCounter counter_;
  form::SystemMemoryGauge memory_;
  form::WholeFileLoader samples_;
  std::unique_ptr<TForm1> form_;
};

}  // namespace morvelin::window_qt

QTEST_MAIN(morvelin::window_qt::MainFormTest)
#include "main_form_test.moc"
