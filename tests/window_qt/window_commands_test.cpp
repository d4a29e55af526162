#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <locale>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "envelope/conversion_error.h"
#include "envelope/conversion_run.h"
#include "envelope/envelope_document.h"
#include "envelope/summary_text.h"
#include "files/user_locale.h"
#include "form/memory_gauge.h"
#include "form/paced_progress.h"
#include "form/text_area_sink.h"
#include "support/address_space_limit.h"
#include "support/documents.h"
#include "support/fake_counter.h"
#include "support/fake_memory.h"
#include "support/refusing_sink.h"
#include "window_qt/application.h"
#include "window_qt/main_form.h"
#include "window_qt/recording_dialogs.h"
#include "window_qt/scripted_file_chooser.h"

namespace morvelin::window_qt {
namespace {

using test_support::FakeCounter;
using test_support::FakeMemory;
using test_support::RefusingSink;

// The document as the text area holds it: every line ends in a line break.
QString Document(const QByteArray& bytes) {
  return QString::fromStdString(
      test_support::DocumentText(std::string_view(bytes.constData(), bytes.size())));
}

// The system's own reason for `error`, in the user's language, as an error
// message ends with it.
QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)) + u'.'; }

QString Summary(qsizetype byte_count) {
  return QString::fromStdString(envelope::SummaryMessage(
      byte_count, envelope::ElapsedSecondsText(0.25L, files::UserDecimalSeparator())));
}

// What the window shows: the text, the progress bar and the buttons.
struct Shown {
  QString text;
  int minimum;
  int maximum;
  int value;
  bool copy_visible;
  bool open_visible;
  bool operator==(const Shown&) const = default;
};

// The value a progress bar shows each time it is painted.
class PaintLog : public QObject {
 public:
  explicit PaintLog(QProgressBar& bar) : bar_(bar) { bar.installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) values.append(bar_.value());
    return false;
  }
  QList<int> values;

 private:
  QProgressBar& bar_;
};

// Logs the buttons being hidden and shown, in order.
class VisibilityLog : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
      entries.append((event->type() == QEvent::Show ? "show " : "hide ") + watched->objectName());
    }
    return false;
  }
  QStringList entries;
};

constexpr std::int64_t kWindowLimit = 4096;

}  // namespace

class WindowCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetUpApplication(); }

  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    dialogs_ = std::make_unique<RecordingDialogs>();
    files_ = std::make_unique<ScriptedFileChooser>();
    counter_ = std::make_unique<FakeCounter>();
    memory_ = std::make_unique<FakeMemory>();
    form_ = std::make_unique<TForm1>(
        WindowServices{*dialogs_, *files_, *counter_, progress_clock_, *memory_, samples_},
        kWindowLimit);
    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    instructions_ = form_->RichEdit1->text();
  }

  void cleanup() {
    form_.reset();
    memory_.reset();
    counter_.reset();
    files_.reset();
    dialogs_.reset();
    dir_.reset();
  }

  void conversionShowsTheDocumentAndItsSummary() {
    const QByteArray bytes("RIFF\x24\0\0\0WAVE", 12);
    VisibilityLog log;
    form_->Button1->installEventFilter(&log);
    form_->Button3->installEventFilter(&log);
    bool buttons_hidden_during_summary = false;
    dialogs_->while_shown = [&](const RecordingDialogs::Box&) {
      buttons_hidden_during_summary = form_->Button1->isHidden() && form_->Button3->isHidden();
    };

    Open(WriteSample("kick.wav", bytes));

    QCOMPARE(form_->RichEdit1->text(), Document(bytes));
    QCOMPARE(dialogs_->shown.size(), size_t{1});
    QCOMPARE(dialogs_->shown[0].kind, RecordingDialogs::Kind::kInformation);
    QCOMPARE(dialogs_->shown[0].message, Summary(12));
    QVERIFY(buttons_hidden_during_summary);
    QCOMPARE(log.entries,
             QStringList({"hide Button1", "hide Button3", "show Button1", "show Button3"}));
    QCOMPARE(form_->ProgressBar1->minimum(), 0);
    QCOMPARE(form_->ProgressBar1->maximum(), 11);
    QCOMPARE(form_->ProgressBar1->value(), 11);
    QCOMPARE(QApplication::focusWidget(), form_->RichEdit1);
  }

  // A real sample against its document written out apart from the code
  // under test: a wrong value text for any byte shows here, in the text
  // area and on the clipboard alike.
  void realSampleGivesTheLiteralDocument() {
    const QString expected =
        QString::fromStdString(test_support::ReadWholeFile(test_support::SampleDocumentFixture()));
    const std::string sample = test_support::ReadWholeFile(test_support::SampleFixture());
    QVERIFY(!sample.empty());

    Open(WriteSample("sine.wav", QByteArray::fromStdString(sample)));
    QCOMPARE(form_->RichEdit1->text(), expected);
    QTest::mouseClick(form_->Button1, Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), expected);
  }

  // The seconds are written with the decimal separator of the user's
  // locale, unlike the document's numbers.
  void summaryTellsTheSecondsInTheUsersLocale_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("summary");
    QTest::newRow("a point (C)") << QByteArray("C")
                                 << "XML Envelope Generated. 1 points created in 0.25 seconds.";
    QTest::newRow("a comma (de_DE.UTF-8)")
        << QByteArray("de_DE.UTF-8") << "XML Envelope Generated. 1 points created in 0,25 seconds.";
  }

  void summaryTellsTheSecondsInTheUsersLocale() {
    QFETCH(QByteArray, locale);
    QFETCH(QString, summary);
    try {
      std::locale(locale.toStdString());
    } catch (const std::runtime_error&) {
      QSKIP("the locale is not installed (scripts/install-deps generates de_DE.UTF-8)");
    }
    const QByteArray saved = qgetenv("LC_ALL");
    const bool was_set = qEnvironmentVariableIsSet("LC_ALL");
    qputenv("LC_ALL", locale);
    Open(WriteSample("two.raw", QByteArray("\x33\x66", 2)));
    if (was_set) {
      qputenv("LC_ALL", saved);
    } else {
      qunsetenv("LC_ALL");
    }

    QCOMPARE(dialogs_->shown.size(), size_t{1});
    QCOMPARE(dialogs_->shown[0].message, summary);
    QCOMPARE(form_->RichEdit1->text(), Document(QByteArray("\x33\x66", 2)));
  }

  void oneByteFileGivesATenLineDocumentOfZeroPoints() {
    Open(WriteSample("one.raw", QByteArray(1, '\xff')));

    QCOMPARE(
        form_->RichEdit1->text().split(u'\n'),
        QStringList({"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<Envelope doc_version=\"0\">",
                     "  <PlayMode>Curve</PlayMode>", "  <Length>0</Length>",
                     "  <ValueQuantum>0.0</ValueQuantum>", "  <Polarity>Bipolar</Polarity>",
                     "  <Points>", "    <Point>0,1</Point>", "  </Points>", "</Envelope>", ""}));
    QVERIFY(dialogs_->shown.at(0).message.startsWith("XML Envelope Generated. 0 points created"));
  }

  void secondConversionReplacesTheFirst() {
    Open(WriteSample("first.wav", QByteArray(300, '\x40')));
    Open(WriteSample("second.raw", QByteArray("\x01\x02", 2)));

    QCOMPARE(form_->RichEdit1->text(), Document(QByteArray("\x01\x02", 2)));
  }

  void cancelledDialogChangesNothing() {
    const Shown before = State();
    files_->answers.push_back({std::nullopt, {}});
    QTest::mouseClick(form_->Button3, Qt::LeftButton);

    QCOMPARE(files_->openings.size(), size_t{1});
    QVERIFY(State() == before);
    QVERIFY(dialogs_->shown.empty());
  }

  void copyPutsTheWholeTextOnTheClipboard_data() {
    QTest::addColumn<bool>("converted");
    QTest::newRow("instructions, before any conversion") << false;
    QTest::newRow("a converted document") << true;
  }

  void copyPutsTheWholeTextOnTheClipboard() {
    QFETCH(bool, converted);
    const QByteArray bytes("\x00\x7f\x80\xff", 4);
    if (converted) Open(WriteSample("four.voc", bytes));
    dialogs_->shown.clear();
    form_->Button1->setFocus();

    QTest::mouseClick(form_->Button1, Qt::LeftButton);

    const QString expected = converted ? Document(bytes) : instructions_;
    QCOMPARE(QApplication::clipboard()->text(), expected);
    if (!converted) QCOMPARE(expected.split(u'\n').size(), 25);
    QCOMPARE(dialogs_->shown.size(), size_t{1});
    QCOMPARE(dialogs_->shown[0].kind, RecordingDialogs::Kind::kInformation);
    QCOMPARE(dialogs_->shown[0].message,
             QStringLiteral("The XML envelope has been copied in the Windows clipboard."));
    QCOMPARE(form_->RichEdit1->selectedText(), expected);
    QCOMPARE(QApplication::focusWidget(), form_->Button1);
  }

  void copyTakesWhatTheUserTyped_data() {
    QTest::addColumn<bool>("typed_into_a_document");
    QTest::newRow("text replaced") << false;
    QTest::newRow("typed into the middle of a converted document") << true;
  }

  void copyTakesWhatTheUserTyped() {
    QFETCH(bool, typed_into_a_document);
    QString expected = QStringLiteral("edited by hand");
    if (typed_into_a_document) {
      const QByteArray bytes("\x00\x7f\x80\xff", 4);
      Open(WriteSample("four.voc", bytes));
      QStringList lines = Document(bytes).split(u'\n');
      lines[8].insert(4, QStringLiteral("typed"));
      expected = lines.join(u'\n');
      form_->RichEdit1->setFocus();
      form_->RichEdit1->setCursorPosition(8, 4);
      QTest::keyClicks(form_->RichEdit1, QStringLiteral("typed"));
    } else {
      form_->RichEdit1->setText(expected);
    }

    QTest::mouseClick(form_->Button1, Qt::LeftButton);

    QCOMPARE(form_->RichEdit1->text(), expected);
    QCOMPARE(QApplication::clipboard()->text(), expected);
  }

  // The document arrives whole: undo takes back the user's typing, then
  // nothing more.
  void undoTakesBackOnlyWhatWasTyped() {
    const QByteArray bytes("\x10\x20", 2);
    Open(WriteSample("two.raw", bytes));
    QVERIFY(!form_->RichEdit1->isUndoAvailable());

    form_->RichEdit1->setFocus();
    form_->RichEdit1->setCursorPosition(7, 0);
    QTest::keyClicks(form_->RichEdit1, QStringLiteral("x"));
    QVERIFY(form_->RichEdit1->isUndoAvailable());
    form_->RichEdit1->undo();

    QCOMPARE(form_->RichEdit1->text(), Document(bytes));
    QVERIFY(!form_->RichEdit1->isUndoAvailable());
  }

  // The copy needs as much memory again as the text; without it the
  // clipboard keeps what it had and the user is told why.
  void copyWithoutTheMemoryForItKeepsTheClipboard() {
    QApplication::clipboard()->setText(QStringLiteral("copied before"));
    memory_->available = 400;
    form_->Button1->setFocus();

    QTest::mouseClick(form_->Button1, Qt::LeftButton);

    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("copied before"));
    QCOMPARE(dialogs_->shown.size(), size_t{1});
    QCOMPARE(dialogs_->shown[0].kind, RecordingDialogs::Kind::kError);
    QCOMPARE(dialogs_->shown[0].message,
             QStringLiteral("Not enough memory for a copy of the text area: it needs 1 MB, and "
                            "0 MB are available."));
    QVERIFY(!form_->RichEdit1->hasSelectedText());
  }

  // The system's figure may promise more than an allocation then gets, as
  // under an address-space limit: the boxes still say what failed, for
  // which file, and nothing changes. 3,000,000 zero bytes make a document
  // of 140 MB; the limit leaves 32 MiB.
  void conversionRefusedByTheAllocatorNamesTheFile() {
    TakeTheWindowsOwnSampleLimit();
    const QString path = WriteSample("zeros.raw", QByteArray(3'000'000, '\0'));
    const Shown before = State();
    {
      const test_support::AddressSpaceLimit limit(std::int64_t{32} << 20);
      if (!limit.applied()) QSKIP("the address-space limit cannot be lowered here");
      Open(path);
    }
    QCOMPARE(dialogs_->shown.size(), size_t{1});
    QCOMPARE(dialogs_->shown[0].kind, RecordingDialogs::Kind::kError);
    QCOMPARE(dialogs_->shown[0].message, "The text area cannot hold the envelope of \"" + path +
                                             "\": there is not enough memory.");
    QVERIFY(State() == before);
  }

  // 3,000,000 bytes make a text of 140 MB, more than the room any of the
  // allocator's arenas keeps in reserve; the limit leaves 16 MiB for its copy.
  void copyRefusedByTheAllocatorSaysSo() {
    TakeTheWindowsOwnSampleLimit();
    Open(WriteSample("long.raw", QByteArray(3'000'000, '\x42')));
    QApplication::clipboard()->setText(QStringLiteral("copied before"));
    dialogs_->shown.clear();
    {
      const test_support::AddressSpaceLimit limit(std::int64_t{16} << 20);
      if (!limit.applied()) QSKIP("the address-space limit cannot be lowered here");
      QTest::mouseClick(form_->Button1, Qt::LeftButton);
    }
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("copied before"));
    QCOMPARE(dialogs_->shown.size(), size_t{1});
    QCOMPARE(dialogs_->shown[0].kind, RecordingDialogs::Kind::kError);
    QCOMPARE(dialogs_->shown[0].message,
             QStringLiteral("There is not enough memory for a copy of the text area."));
  }

  void failedConversionLeavesTheWindowAsItWas_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");  // empty name: a path that does not exist
    QTest::addColumn<bool>("counter_present");
    QTest::addColumn<bool>("after_a_document");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<qint64>("available");  // the memory the machine can give; -1: not told
    for (const bool after : {false, true}) {
      const char* shown = after ? ", over a document" : ", over the instructions";
      QTest::addRow("missing file%s", shown)
          << QString() << QByteArray() << true << after << SystemReason(ENOENT) << -1LL;
      QTest::addRow("directory%s", shown)
          << "folder.wav" << QByteArray() << true << after << SystemReason(EISDIR) << -1LL;
      QTest::addRow("empty file%s", shown) << "empty.wav" << QByteArray("") << true << after
                                           << "is empty: there is nothing to convert." << -1LL;
      QTest::addRow("over the window's limit%s", shown)
          << "big.raw" << QByteArray(kWindowLimit + 1, 'x') << true << after
          << "is too large: 4097 bytes, the limit is 4096 bytes." << -1LL;
      QTest::addRow("more than the memory available%s", shown)
          << "big.raw" << QByteArray(4000, 'x') << true << after << " MB, and 0 MB are available."
          << 100'000LL;
      QTest::addRow("no high rate timer%s", shown)
          << "fine.wav" << QByteArray(10, 'x') << false << after
          << "No high rate timer on this system." << -1LL;
    }
  }

  void failedConversionLeavesTheWindowAsItWas() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, counter_present);
    QFETCH(bool, after_a_document);
    QFETCH(QString, reason);
    QFETCH(qint64, available);
    if (after_a_document) Open(WriteSample("earlier.wav", QByteArray(50, '\x10')));
    dialogs_->shown.clear();
    const Shown before = State();
    const void* document = DocumentShown();

    QString path = dir_->filePath(QStringLiteral("missing.wav"));
    if (name == QStringLiteral("folder.wav")) {
      QVERIFY(QDir(dir_->path()).mkdir(name));
      path = dir_->filePath(name);
    } else if (!name.isEmpty()) {
      path = WriteSample(name, bytes);
    }
    counter_->present = counter_present;
    if (available >= 0) memory_->available = available;
    form_->Button3->setFocus();
    Open(path);

    QVERIFY(State() == before);
    QCOMPARE(DocumentShown(), document);  // the text area's own, not a copy put back
    QCOMPARE(dialogs_->shown.size(), size_t{1});
    QCOMPARE(dialogs_->shown[0].kind, RecordingDialogs::Kind::kError);
    const QString& message = dialogs_->shown[0].message;
    QVERIFY2(message.endsWith(reason), qPrintable(message));
    if (counter_present) {
      QVERIFY2(message.contains(u'"' + path + u'"'), qPrintable(message));
      QCOMPARE(QApplication::focusWidget(), form_->Button3);  // refused before going busy
    }
    if (available >= 0) {
      // The need told is at least the document's own text.
      const QRegularExpressionMatch need = QRegularExpression("it needs (\\d+) MB").match(message);
      QVERIFY2(need.hasMatch(), qPrintable(message));
      QVERIFY(need.captured(1).toLongLong() * 1'000'000 >= Document(bytes).size());
    }
    QVERIFY(form_->RichEdit1->updatesEnabled());
  }

  // The editor holds at most 2^31 - 1 bytes of text; a sample whose document
  // would be larger is refused before anything changes. 50,000,000 zero bytes
  // make 2,288,889,114 characters, counted by hand: the header's 193 and the
  // trailer's 22, 9 line breaks, and per byte "    <Point>", ",",
  // "0.000000000000000", "</Point>" and a line break (38) besides the index's
  // digits (388,888,890 in all).
  void documentOverTheTextAreasLimitIsRefused() {
    const std::vector<std::uint8_t> zeros(50'000'000, 0);
    form::TextAreaSink text(form_->View(), *memory_);
    form::ProgressBarState shown;
    form::PacedProgress progress(form_->View(), shown, progress_clock_);
    envelope::NoBusyIndicator busy;
    const Shown before = State();
    const void* document = DocumentShown();
    try {
      envelope::ConvertSampleBytes(zeros, "/samples/zeros.raw", text, progress, busy, *counter_);
      QFAIL("the document was taken");
    } catch (const envelope::ConversionError& error) {
      QCOMPARE(QString::fromUtf8(error.what()),
               QStringLiteral("The text area cannot hold the envelope of \"/samples/zeros.raw\": "
                              "it would be 2288889114 characters, and the text area holds at "
                              "most 2147483647."));
    }
    QVERIFY(State() == before);
    QCOMPARE(DocumentShown(), document);
    QVERIFY(form_->RichEdit1->updatesEnabled());
  }

  void openDialogIsTitledAndFilteredForSamples() {
    files_->answers.push_back({std::nullopt, {}});
    QTest::mouseClick(form_->Button3, Qt::LeftButton);

    QCOMPARE(files_->openings.at(0).title, QStringLiteral("LOAD 8 BITS MONO SAMPLE"));
    QCOMPARE(files_->openings.at(0).shown_filters,
             QStringList({"Wave Files (8Bits)", "Raw Files (8Bits)", "Voc Files (8Bits)"}));
    QCOMPARE(files_->openings.at(0).filters,
             QStringList({"Wave Files (8Bits) (*.WAV)", "Raw Files (8Bits) (*.RAW)",
                          "Voc Files (8Bits) (*.VOC)"}));
    QCOMPARE(form_->JvOpenDialog1->fileMode(), QFileDialog::AnyFile);
  }

  // Opens on the first filter and no name, then on the last accepted file
  // and its filter; a cancelled dialog changes neither.
  void openDialogRemembersTheLastAcceptedChoice() {
    const QString raw_filter = QStringLiteral("Raw Files (8Bits) (*.RAW)");
    const QString first = WriteSample("a.raw", QByteArray(3, 'a'));
    files_->answers.push_back({first, raw_filter});
    files_->answers.push_back({std::nullopt, {}});
    for (int i = 0; i < 3; ++i) {
      QTest::mouseClick(form_->Button3, Qt::LeftButton);
    }

    QCOMPARE(files_->openings.size(), size_t{3});
    QCOMPARE(files_->openings[0].filter, QStringLiteral("Wave Files (8Bits)"));
    QVERIFY(!files_->openings[0].preset_files.contains(first));
    for (int i : {1, 2}) {
      QCOMPARE(files_->openings[i].filter, QStringLiteral("Raw Files (8Bits)"));
      QCOMPARE(files_->openings[i].preset_files, QStringList{first});
    }
  }

  void filtersMatchExtensionsInAnyCase_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("Wave Files (8Bits)")
        << "Wave Files (8Bits) (*.WAV)" << QStringList({"KICK2.WAV", "Snare.Wav", "kick.wav"});
    QTest::newRow("Raw Files (8Bits)")
        << "Raw Files (8Bits) (*.RAW)" << QStringList({"LOOP2.RAW", "loop.raw"});
    QTest::newRow("Voc Files (8Bits)") << "Voc Files (8Bits) (*.VOC)" << QStringList({"voice.Voc"});
  }

  void filtersMatchExtensionsInAnyCase() {
    QFETCH(QString, filter);
    QFETCH(QStringList, listed);
    for (const char* name : {"kick.wav", "KICK2.WAV", "Snare.Wav", "loop.raw", "LOOP2.RAW",
                             "voice.Voc", "notes.txt"}) {
      WriteSample(name, "x");
    }
    QFileDialog& dialog = *form_->JvOpenDialog1;
    dialog.setDirectory(dir_->path());
    dialog.selectNameFilter(filter);
    dialog.open();
    auto* model = dialog.findChild<QFileSystemModel*>();
    QVERIFY(model != nullptr);
    const QModelIndex root = model->index(dir_->path());
    QTRY_COMPARE(ListedNames(*model, root), listed);
    dialog.reject();
  }

  void droppedFileIsConverted_data() {
    QTest::addColumn<bool>("onto_text_area");
    QTest::newRow("onto the window") << false;
    QTest::newRow("onto the text area") << true;
  }

  void droppedFileIsConverted() {
    QFETCH(bool, onto_text_area);
    const QByteArray bytes("\x10\x20\x30", 3);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(WriteSample("drop.wav", bytes))});

    QVERIFY(Drop(data, onto_text_area));

    QTRY_COMPARE(dialogs_->shown.size(), size_t{1});
    QCOMPARE(dialogs_->shown[0].message, Summary(3));
    QCOMPARE(form_->RichEdit1->text(), Document(bytes));
  }

  void dropOfAnythingButOneFileIsRefused_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("onto_text_area");
    for (const bool area : {false, true}) {
      const char* where = area ? " onto the text area" : " onto the window";
      QTest::addRow("two files%s", where)
          << QList<QUrl>({QUrl::fromLocalFile("/tmp/a.wav"), QUrl::fromLocalFile("/tmp/b.wav")})
          << QString() << area;
      QTest::addRow("a web address%s", where)
          << QList<QUrl>({QUrl("https://example.org/kick.wav")}) << QString() << area;
    }
    QTest::addRow("plain text onto the window") << QList<QUrl>() << "some text" << false;
  }

  void dropOfAnythingButOneFileIsRefused() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(bool, onto_text_area);
    QMimeData data;
    if (!urls.isEmpty()) data.setUrls(urls);
    if (!text.isEmpty()) data.setText(text);
    const Shown before = State();

    QVERIFY(!Drop(data, onto_text_area));
    QCoreApplication::processEvents();

    QVERIFY(State() == before);
    QVERIFY(dialogs_->shown.empty());
  }

  // The bar is painted as the run goes, though the run lets no paint event
  // through, and no more than about 60 times a second; it ends full.
  void progressBarIsPaintedAtMostSixtyTimesASecondAndEndsFull() {
    TakeTheWindowsOwnSampleLimit();
    QByteArray bytes(300'000, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    const QString path = WriteSample(QStringLiteral("long.raw"), bytes);
    PaintLog painted(*form_->ProgressBar1);
    QElapsedTimer timer;
    timer.start();
    Open(path);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;

    QVERIFY(!painted.values.isEmpty());
    QCOMPARE(painted.values.last(), 299'999);
    QVERIFY2(
        painted.values.size() <= 60 * seconds + 2,
        qPrintable(QStringLiteral("%1 paints in %2 s").arg(painted.values.size()).arg(seconds)));
  }

  // A line the text area refuses, wherever it comes, leaves the area as it
  // was and redrawing.
  void refusedLineRollsTheTextAreaBack_data() {
    QTest::addColumn<int>("refused");
    QTest::newRow("header line") << 3;
    QTest::newRow("first Point line") << 8;
    QTest::newRow("closing line") << 12;
    QTest::newRow("editor out of memory for the document") << RefusingSink::kEditorFailsDocument;
    QTest::newRow("editor out of memory for a closing line")
        << RefusingSink::kEditorFailsClosingLine;
  }

  void refusedLineRollsTheTextAreaBack() {
    QFETCH(int, refused);
    form::TextAreaSink area_sink(form_->View(), *memory_);
    RefusingSink text(area_sink, refused, [this] {
      form_->RichEdit1->SendScintilla(
          QsciScintillaBase::SCI_SETSTATUS,
          static_cast<unsigned long>(QsciScintillaBase::SC_STATUS_BADALLOC));
    });
    envelope::NoProgress progress;
    envelope::NoBusyIndicator busy;
    const std::array<std::uint8_t, 3> bytes = {1, 2, 3};

    QVERIFY_THROWS_EXCEPTION(
        envelope::ConversionError,
        envelope::ConvertSampleBytes(bytes, "three", text, progress, busy, *counter_));
    QCOMPARE(form_->RichEdit1->text(), instructions_);
    QVERIFY(form_->RichEdit1->updatesEnabled());
  }

 private:
  QString WriteSample(const QString& name, const QByteArray& bytes) {
    QFile file(dir_->filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
      qFatal("cannot write the sample %s", qPrintable(file.fileName()));
    }
    return file.fileName();
  }

  // A window that reads samples as large as the program's does.
  void TakeTheWindowsOwnSampleLimit() {
    form_ = std::make_unique<TForm1>(
        WindowServices{*dialogs_, *files_, *counter_, progress_clock_, *memory_, samples_});
    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  }

  void Open(const QString& path) {
    files_->answers.push_back({path, {}});
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
  }

  const void* DocumentShown() const {
    return form_->RichEdit1->SendScintillaPtrResult(QsciScintillaBase::SCI_GETDOCPOINTER);
  }

  Shown State() const {
    return {form_->RichEdit1->text(),
            form_->ProgressBar1->minimum(),
            form_->ProgressBar1->maximum(),
            form_->ProgressBar1->value(),
            form_->Button1->isVisibleTo(form_.get()),
            form_->Button3->isVisibleTo(form_.get())};
  }

  // Drags `data` over the window or its text area and drops it there; true
  // when the drag was accepted.
  bool Drop(const QMimeData& data, bool onto_text_area) {
    QWidget* target = onto_text_area ? form_->RichEdit1->viewport() : form_.get();
    const QPoint where = target->rect().center();
    QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
  }

  static QStringList ListedNames(const QFileSystemModel& model, const QModelIndex& root) {
    QStringList names;
    for (int row = 0; row < model.rowCount(root); ++row) {
      const QModelIndex index = model.index(row, 0, root);
      if (model.flags(index).testFlag(Qt::ItemIsEnabled)) names.append(model.fileName(index));
    }
    names.sort();
    return names;
  }

  std::unique_ptr<QTemporaryDir> dir_;
  QString instructions_;
  std::unique_ptr<RecordingDialogs> dialogs_;
  std::unique_ptr<ScriptedFileChooser> files_;
  std::unique_ptr<FakeCounter> counter_;
  envelope::SteadyClockCounter progress_clock_;
  std::unique_ptr<FakeMemory> memory_;
  form::WholeFileLoader samples_;
  std::unique_ptr<TForm1> form_;
};

}  // namespace morvelin::window_qt

QTEST_MAIN(morvelin::window_qt::WindowCommandsTest)
#include "window_commands_test.moc"
