// Bad input and faults, each case through both drivers: the window's
// open-and-convert command (offscreen, its boxes and dialog through the
// seams) and the morvelin-convert process. Whatever the case, the user gets a
// message naming the file and the reason, or the document; the window keeps
// what it showed with both buttons, and no partial output file is left.
#include <Qsci/qsciscintilla.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "application.h"
#include "conversion_run.h"
#include "envelope_document.h"
#include "main_form.h"
#include "process.h"
#include "recording_dialogs.h"
#include "scripted_file_chooser.h"
#include "sinks.h"

namespace morvelin {
namespace {

namespace fs = std::filesystem;

// Small, so that the cases at and over the window's limit stay quick; the
// check is the same comparison as with the real limit.
constexpr std::int64_t kWindowLimit = std::int64_t{64} * 1024;

// An input made for one case inside its scratch folder. A writer, where the
// case has one, feeds a FIFO or grows the file while the driver reads, and is
// stopped and joined when the input goes.
struct Input {
  QString path;
  std::jthread writer;
};

using MakeInput = std::function<Input(const QString& folder)>;

QString WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    qFatal("cannot write %s", qPrintable(path));
  }
  return path;
}

MakeInput File(const QString& name, const QByteArray& bytes) {
  return [name, bytes](const QString& folder) {
    return Input{WriteFile(folder + u'/' + name, bytes), {}};
  };
}

MakeInput Sparse(const QString& name, std::uintmax_t size) {
  return [name, size](const QString& folder) {
    const QString path = WriteFile(folder + u'/' + name, {});
    fs::resize_file(path.toStdString(), size);
    return Input{path, {}};
  };
}

// Opens the FIFO's writing end once a reader has it open; false when asked
// to stop first (the driver refused the input without opening it).
int OpenWriter(const std::string& fifo, const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) return fd;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return -1;
}

// A FIFO whose writer sends `bytes` and closes, or never stops when `bytes`
// is empty (until the reader goes away).
MakeInput Fifo(const QByteArray& bytes) {
  return [bytes](const QString& folder) {
    const std::string path = (folder + QStringLiteral("/stream.raw")).toStdString();
    if (::mkfifo(path.c_str(), 0600) != 0) qFatal("mkfifo %s", path.c_str());
    std::jthread writer([path, bytes](const std::stop_token& stop) {
      const int fd = OpenWriter(path, stop);
      if (fd < 0) return;
      ::fcntl(fd, F_SETFL, 0);  // blocking from here: the reader is there
      if (bytes.isEmpty()) {
        const std::string block(1 << 16, 'z');
        while (!stop.stop_requested() && ::write(fd, block.data(), block.size()) > 0) {
        }
      } else {
        [[maybe_unused]] const auto written = ::write(fd, bytes.data(), bytes.size());
      }
      ::close(fd);
    });
    return Input{QString::fromStdString(path), std::move(writer)};
  };
}

// A file that keeps growing by small blocks while it is read, to 20 KiB.
MakeInput Growing() {
  return [](const QString& folder) {
    const QString path = WriteFile(folder + QStringLiteral("/growing.wav"), QByteArray(256, 'g'));
    std::jthread writer([file = path.toStdString()](const std::stop_token& stop) {
      for (int block = 0; block < 79 && !stop.stop_requested(); ++block) {
        std::FILE* out = std::fopen(file.c_str(), "ab");
        if (out == nullptr) return;
        std::fwrite(std::string(256, static_cast<char>('a' + block % 26)).data(), 1, 256, out);
        std::fclose(out);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    return Input{path, std::move(writer)};
  };
}

MakeInput Directory() {
  return [](const QString& folder) {
    QDir(folder).mkdir(QStringLiteral("samples.wav"));
    return Input{folder + QStringLiteral("/samples.wav"), {}};
  };
}

MakeInput Missing(const QString& name) {
  return [name](const QString& folder) { return Input{folder + u'/' + name, {}}; };
}

MakeInput Unreadable() {
  return [](const QString& folder) {
    const QString path = WriteFile(folder + QStringLiteral("/locked.wav"), "abc");
    QFile::setPermissions(path, {});
    return Input{path, {}};
  };
}

// What a driver gives for a case: the document, or an error whose message
// ends with `reason` (and names the input unless `names_input` is false).
// Some cases are for one driver alone.
struct Outcome {
  bool applies = true;
  bool converts = false;
  QString reason;
  bool names_input = true;
};

Outcome Converts() { return {true, true, {}, false}; }
Outcome Fails(const QString& reason, bool names_input = true) {
  return {true, false, reason, names_input};
}
Outcome NotApplicable() { return {false, false, {}, false}; }

enum class Privilege { kAny, kUnprivileged };

}  // namespace
}  // namespace morvelin

Q_DECLARE_METATYPE(morvelin::MakeInput)
Q_DECLARE_METATYPE(morvelin::Outcome)
Q_DECLARE_METATYPE(morvelin::Privilege)

namespace morvelin {

class FaultsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    SetUpApplication();
    std::signal(SIGPIPE, SIG_IGN);  // the FIFO writers learn from EPIPE that the reader left
  }

  void init() { scratch_ = std::make_unique<QTemporaryDir>(); }
  void cleanup() { scratch_.reset(); }

  void windowCommand_data() { AddCases(); }

  void windowCommand() {
    QFETCH(MakeInput, make);
    QFETCH(Outcome, window);
    QFETCH(Privilege, privilege);
    if (PermissionsIgnored(privilege)) {
      QSKIP("root ignores file permissions; faults_test_unprivileged runs this case");
    }
    if (!window.applies) QSKIP("a case of the converter alone");

    RecordingDialogs dialogs;
    ScriptedFileChooser files;
    SteadyClockCounter counter;
    TForm1 form({dialogs, files, counter}, kWindowLimit);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QString before = form.RichEdit1->text();
    const int bar_before = form.ProgressBar1->maximum();

    Input input = make(scratch_->path());
    files.answers.push_back({input.path, {}});
    if (QTest::currentDataTag() == QStringLiteral("removed after the dialog")) {
      files.after_choice = [path = input.path] { QFile::remove(path); };
    }
    QTest::mouseClick(form.Button3, Qt::LeftButton);
    input.writer = {};

    QVERIFY(form.Button1->isVisible());
    QVERIFY(form.Button3->isVisible());
    QCOMPARE(dialogs.shown.size(), size_t{1});
    const RecordingDialogs::Box& box = dialogs.shown[0];
    if (window.converts) {
      QCOMPARE(box.kind, RecordingDialogs::Kind::kInformation);
      QVERIFY2(box.message.startsWith("XML Envelope Generated. "), qPrintable(box.message));
      CheckDocument(form.RichEdit1->text().toStdString(), input.path);
    } else {
      QCOMPARE(box.kind, RecordingDialogs::Kind::kError);
      QVERIFY2(box.message.endsWith(window.reason), qPrintable(box.message));
      if (window.names_input) {
        QVERIFY2(box.message.contains(u'"' + input.path + u'"'), qPrintable(box.message));
      }
      QCOMPARE(form.RichEdit1->text(), before);
      QCOMPARE(form.ProgressBar1->maximum(), bar_before);
    }

    // Still taking input: the copy command runs and copies what is shown.
    dialogs.shown.clear();
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QCOMPARE(dialogs.shown.size(), size_t{1});
    QCOMPARE(dialogs.shown[0].kind, RecordingDialogs::Kind::kInformation);
  }

  void converter_data() { AddCases(); }

  void converter() {
    QFETCH(MakeInput, make);
    QFETCH(Outcome, converter);
    QFETCH(QString, output);
    QFETCH(Privilege, privilege);
    if (PermissionsIgnored(privilege)) {
      QSKIP("root ignores file permissions; faults_test_unprivileged runs this case");
    }
    if (!converter.applies) QSKIP("a case of the window alone");

    const QString out_folder = scratch_->filePath(QStringLiteral("out"));
    QDir().mkpath(out_folder);
    if (output.startsWith(QStringLiteral("read-only/"))) {
      QDir(out_folder).mkdir(QStringLiteral("read-only"));
      QFile::setPermissions(out_folder + QStringLiteral("/read-only"),
                            QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    const QString target = out_folder + u'/' + (output.isEmpty() ? "envelope.xml" : output);
    Input input = make(scratch_->path());
    const fs::path capture = scratch_->filePath(QStringLiteral("capture")).toStdString();
    fs::create_directory(capture);

    cli::testing::ProcessSetup setup;
    setup.arguments = {"-o", target.toStdString(), "--", input.path.toStdString()};
    setup.working_directory = scratch_->path().toStdString();
    const cli::testing::ProcessOutcome result =
        cli::testing::RunProcess(MORVELIN_CONVERT, setup, capture);
    input.writer = {};

    const QString error = QString::fromStdString(result.standard_error);
    QVERIFY(result.standard_output.empty());
    if (converter.converts) {
      QCOMPARE(result.exit_status, 0);
      QVERIFY2(error.isEmpty(), qPrintable(error));
      QFile document(target);
      QVERIFY(document.open(QIODevice::ReadOnly));
      CheckDocument(document.readAll().toStdString(), input.path);
    } else {
      QCOMPARE(result.exit_status, 1);
      QVERIFY2(error.startsWith("morvelin-convert: ") && error.count(u'\n') == 1,
               qPrintable(error));
      QVERIFY2(error.trimmed().endsWith(converter.reason), qPrintable(error));
      if (converter.names_input) {
        QVERIFY2(error.contains(u'"' + input.path + u'"'), qPrintable(error));
      }
    }
    // Nothing but a complete document is ever left behind.
    QStringList left;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(
             out_folder.toStdString(), fs::directory_options::skip_permission_denied)) {
      if (entry.is_regular_file()) left.append(QString::fromStdString(entry.path().string()));
    }
    QCOMPARE(left, converter.converts ? QStringList{target} : QStringList{});
  }

 private:
  // Rows: the input, what the window gives (window limit 64 KiB), what the
  // converter gives (limit 2 GiB - 1), the converter's output path inside
  // its output folder (default: a plain file), and the privilege the case
  // needs to mean anything.
  static void AddCases() {
    QTest::addColumn<MakeInput>("make");
    QTest::addColumn<Outcome>("window");
    QTest::addColumn<Outcome>("converter");
    QTest::addColumn<QString>("output");
    QTest::addColumn<Privilege>("privilege");
    const auto row = [](const char* tag, const MakeInput& make, const Outcome& window,
                        const Outcome& converter, const QString& output = {},
                        Privilege privilege = Privilege::kAny) {
      QTest::newRow(tag) << make << window << converter << output << privilege;
    };
    const Outcome not_applicable = NotApplicable();
    const QString no_file = QStringLiteral("No such file or directory");

    row("missing file", Missing("gone.wav"), Fails(no_file + '.'), Fails(no_file));
    row("directory", Directory(), Fails("Is a directory."), Fails("Is a directory"));
    row("no read permission", Unreadable(), Fails("Permission denied."), Fails("Permission denied"),
        {}, Privilege::kUnprivileged);
    row("empty file", File("empty.wav", {}), Fails("is empty: there is nothing to convert."),
        Fails("is empty: there is nothing to convert."));
    row("one byte", File("one.raw", QByteArray(1, '\x80')), Converts(), Converts());
    row("exactly the window's limit", File("limit.raw", QByteArray(kWindowLimit, '\x11')),
        Converts(), Converts());
    row("one byte over the window's limit", File("over.raw", QByteArray(kWindowLimit + 1, '\x11')),
        Fails("is too large: 65537 bytes, the limit is 65536 bytes."), Converts());
    row("sparse 4 GiB", Sparse("four.raw", std::uintmax_t{4} << 30),
        Fails("is too large: 4294967296 bytes, the limit is 65536 bytes."),
        Fails("is too large: 4294967296 bytes, the limit is 2147483647 bytes."));
    row("sparse 5 GiB", Sparse("five.raw", std::uintmax_t{5} << 30),
        Fails("is too large: 5368709120 bytes, the limit is 65536 bytes."),
        Fails("is too large: 5368709120 bytes, the limit is 2147483647 bytes."));
    row(
        "endless device",
        [](const QString&) {
          return Input{QStringLiteral("/dev/zero"), {}};
        },
        Fails("is too large: more than 65536 bytes, the limit is 65536 bytes."),
        Fails("is too large: more than 2147483647 bytes, the limit is 2147483647 bytes."));
    row("endless FIFO", Fifo({}),
        Fails("is too large: more than 65536 bytes, the limit is 65536 bytes."),
        Fails("is too large: more than 2147483647 bytes, the limit is 2147483647 bytes."));
    row("FIFO closed after a few bytes", Fifo("RIFF\x01\x02"), Converts(), Converts());
    row("removed after the dialog", File("fleeting.wav", "abc"), Fails(no_file + '.'),
        not_applicable);
    row("growing while read", Growing(), Converts(), Converts());
    row("spaces and an apostrophe", File("it's a kick sample.wav", "\x01\x02"), Converts(),
        Converts());
    // Qt's file dialog reads a double quote in its name box as the start of
    // a list of names, so such a file is for the converter (or a drop).
    row("double quotes", File("a \"kick\".wav", "\x01\x02"), not_applicable, Converts());
    row("non-ASCII letters", File(QStringLiteral("échantillon ünd 音.wav"), "\x7f"), Converts(),
        Converts());
    row("missing non-ASCII name", Missing(QStringLiteral("échantillon ünd 音.wav")),
        Fails(no_file + '.'), Fails(no_file));
    row("leading dash", File("-o.wav", "\x05"), Converts(), Converts());
    row("output in a missing folder", File("fine.wav", "\x05"), not_applicable,
        Fails(no_file, false), QStringLiteral("missing/envelope.xml"));
    row("output in a read-only folder", File("fine.wav", "\x05"), not_applicable,
        Fails("Permission denied", false), QStringLiteral("read-only/envelope.xml"),
        Privilege::kUnprivileged);
  }

  // Root reads and writes whatever the permissions say, so the permission
  // cases only mean something in the unprivileged run of this suite.
  static bool PermissionsIgnored(Privilege privilege) {
    return privilege == Privilege::kUnprivileged && ::geteuid() == 0;
  }

  // A complete, self-consistent document: Length is the last index, and the
  // Point values are those of the input's bytes as they are now (a file
  // that grew was read up to some point of its growth).
  static void CheckDocument(const std::string& text, const QString& input) {
    QStringList lines = QString::fromStdString(text).split(u'\n');
    QVERIFY2(lines.size() >= 11 && lines.last().isEmpty(), "not a whole document");
    lines.removeLast();
    const auto points = lines.size() - 9;
    QCOMPARE(lines[3], QStringLiteral("  <Length>%1</Length>").arg(points - 1));
    QCOMPARE(lines.last(), QStringLiteral("</Envelope>"));
    if (!QFileInfo(input).isFile()) return;  // a FIFO's bytes are gone once read
    QFile file(input);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.read(points);
    QCOMPARE(bytes.size(), points);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
      QCOMPARE(lines[7 + i].toStdString(),
               PointLine(static_cast<std::int32_t>(i), static_cast<std::uint8_t>(bytes[i])));
    }
  }

  std::unique_ptr<QTemporaryDir> scratch_;
};

}  // namespace morvelin

QTEST_MAIN(morvelin::FaultsTest)
#include "faults_test.moc"
