// Bad input and faults, each case through both drivers: the window's
// open-and-convert command (offscreen, its boxes and dialog through the
// seams) and the morvelin-convert process. Whatever the case, the user gets a
// message naming the file and the reason, or the document; the window keeps
// what it showed with both buttons; the converter's output folder holds the
// complete document or what it held before, and never a temporary file.
#include <Qsci/qsciscintilla.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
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
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <tuple>

#include "envelope/conversion_run.h"
#include "envelope/envelope_document.h"
#include "envelope/sinks.h"
#include "form/memory_gauge.h"
#include "support/child_process.h"
#include "support/documents.h"
#include "window_qt/application.h"
#include "window_qt/main_form.h"
#include "window_qt/recording_dialogs.h"
#include "window_qt/scripted_file_chooser.h"

namespace morvelin {
namespace {

namespace fs = std::filesystem;
using test_support::ReadWholeFile;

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

// A FIFO that no one ever writes to.
MakeInput LonelyFifo() {
  return [](const QString& folder) {
    const std::string path = (folder + QStringLiteral("/lonely.raw")).toStdString();
    if (::mkfifo(path.c_str(), 0600) != 0) qFatal("mkfifo %s", path.c_str());
    return Input{QString::fromStdString(path), {}};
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

// The converter's output: the name given to -o inside the output folder,
// what the folder holds before the run, and the file that receives the
// document when the run succeeds (the name itself unless a link leads
// elsewhere).
struct Output {
  QString name = QStringLiteral("envelope.xml");
  std::function<void(const QString& folder)> prepare = [](const QString&) {};
  QString written;
};

Output NamedOutput(const QString& name) {
  return {name, [](const QString&) {}, {}};
}

Output ExistingOutput(QFile::Permissions permissions, bool owned_by_nobody = false) {
  return {QStringLiteral("envelope.xml"),
          [permissions, owned_by_nobody](const QString& folder) {
            const QString path = WriteFile(folder + QStringLiteral("/envelope.xml"), "before\n");
            if (owned_by_nobody && ::chown(path.toLocal8Bit().constData(), 65534, 65534) != 0) {
              qFatal("chown %s", qPrintable(path));
            }
            QFile::setPermissions(path, permissions);
          },
          {}};
}

Output LinkedOutput(const QString& name, const QStringList& links_and_targets,
                    const QString& written) {
  return {name,
          [links_and_targets](const QString& folder) {
            for (qsizetype i = 0; i + 1 < links_and_targets.size(); i += 2) {
              fs::create_symlink(links_and_targets[i + 1].toStdString(),
                                 (folder + u'/' + links_and_targets[i]).toStdString());
            }
          },
          written};
}

Output InReadOnlyFolder(bool with_writable_file) {
  return {QStringLiteral("read-only/envelope.xml"),
          [with_writable_file](const QString& folder) {
            const QString inner = folder + QStringLiteral("/read-only");
            QDir(folder).mkdir(QStringLiteral("read-only"));
            if (with_writable_file) WriteFile(inner + QStringLiteral("/envelope.xml"), "before\n");
            QFile::setPermissions(inner, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
          },
          {}};
}

// Who must run a case for it to mean anything: permissions do not stop root,
// and only root can give a file to another user.
enum class Privilege { kAny, kUnprivileged, kRoot };

// What one entry of the output folder is: kind, bytes, permissions, owner.
struct Entry {
  QString kind;
  std::string bytes;
  unsigned mode = 0;
  unsigned owner = 0;
  unsigned group = 0;
  friend bool operator==(const Entry&, const Entry&) = default;
};

using Snapshot = std::map<QString, Entry>;

Snapshot TakeSnapshot(const QString& folder) {
  Snapshot entries;
  const fs::path root = folder.toStdString();
  for (const fs::directory_entry& entry :
       fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied)) {
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0) continue;
    Entry e{QStringLiteral("other"), {}, info.st_mode & 07777u, info.st_uid, info.st_gid};
    if (S_ISLNK(info.st_mode)) {
      e.kind = QStringLiteral("link");
      e.bytes = fs::read_symlink(entry.path()).string();
      e.mode = 0;
    } else if (S_ISDIR(info.st_mode)) {
      e.kind = QStringLiteral("folder");
    } else if (S_ISREG(info.st_mode)) {
      e.kind = QStringLiteral("file");
      e.bytes = ReadWholeFile(entry.path());
    }
    entries[QString::fromStdString(entry.path().lexically_relative(root).string())] = e;
  }
  return entries;
}

QString Describe(const Snapshot& snapshot) {
  QStringList lines;
  for (const auto& [name, e] : snapshot) {
    lines.append(QStringLiteral("%1 %2 %3 %4:%5 %6 bytes")
                     .arg(name, e.kind)
                     .arg(e.mode, 4, 8, QChar(u'0'))
                     .arg(e.owner)
                     .arg(e.group)
                     .arg(e.bytes.size()));
  }
  return lines.join(u'\n');
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// A temporary file beside the output, while the converter writes it.
bool HasTemporary(const QString& folder) {
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.toStdString())) {
    if (entry.path().filename().string().starts_with(".morvelin-")) return true;
  }
  return false;
}

}  // namespace
}  // namespace morvelin

Q_DECLARE_METATYPE(morvelin::MakeInput)
Q_DECLARE_METATYPE(morvelin::Outcome)
Q_DECLARE_METATYPE(morvelin::Output)
Q_DECLARE_METATYPE(morvelin::Privilege)

namespace morvelin {

class FaultsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    window_qt::SetUpApplication();
    std::signal(SIGPIPE, SIG_IGN);  // the FIFO writers learn from EPIPE that the reader left
  }

  void init() { scratch_ = std::make_unique<QTemporaryDir>(); }
  // The cases close folders to their owner and leave links in loops, which
  // Qt's removal stops at: the folders are opened again, and removed without
  // following links.
  void cleanup() {
    const fs::path scratch = scratch_->path().toStdString();
    for (const fs::directory_entry& entry :
         fs::recursive_directory_iterator(scratch, fs::directory_options::skip_permission_denied)) {
      if (entry.symlink_status().type() == fs::file_type::directory) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
      }
    }
    fs::remove_all(scratch);
    scratch_.reset();
  }

  void windowCommand_data() { AddCases(); }

  void windowCommand() {
    QFETCH(MakeInput, make);
    QFETCH(Outcome, window);
    QFETCH(Privilege, privilege);
    if (!window.applies) QSKIP("a case of the converter alone");
    if (const char* mismatch = PrivilegeMismatch(privilege)) QSKIP(mismatch);

    window_qt::RecordingDialogs dialogs;
    window_qt::ScriptedFileChooser files;
    envelope::SteadyClockCounter counter;
    form::SystemMemoryGauge memory;
    form::WholeFileLoader samples;
    window_qt::TForm1 form({dialogs, files, counter, counter, memory, samples}, kWindowLimit);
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
    const window_qt::RecordingDialogs::Box& box = dialogs.shown[0];
    if (window.converts) {
      QCOMPARE(box.kind, window_qt::RecordingDialogs::Kind::kInformation);
      QVERIFY2(box.message.startsWith("XML Envelope Generated. "), qPrintable(box.message));
      CheckDocument(form.RichEdit1->text().toStdString(), input.path);
    } else {
      QCOMPARE(box.kind, window_qt::RecordingDialogs::Kind::kError);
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
    QCOMPARE(dialogs.shown[0].kind, window_qt::RecordingDialogs::Kind::kInformation);
  }

  void converter_data() { AddCases(); }

  void converter() {
    QFETCH(MakeInput, make);
    QFETCH(Outcome, converter);
    QFETCH(Output, output);
    QFETCH(Privilege, privilege);
    QFETCH(int, signal);
    QFETCH(int, memory_bound_mib);
    if (!converter.applies) QSKIP("a case of the window alone");
    if (const char* mismatch = PrivilegeMismatch(privilege)) QSKIP(mismatch);

    const QString out_folder = scratch_->filePath(QStringLiteral("out"));
    QDir().mkpath(out_folder);
    output.prepare(out_folder);
    const Snapshot before = TakeSnapshot(out_folder);
    Input input = make(scratch_->path());
    const fs::path capture = scratch_->filePath(QStringLiteral("capture")).toStdString();
    fs::create_directory(capture);

    test_support::ProcessSetup setup;
    setup.arguments = {"-o", output.name.toStdString(), "--", input.path.toStdString()};
    setup.working_directory = out_folder.toStdString();
    fs::path program = ConverterProgram();
    // A child forked from this large process would count this process's
    // memory as its own, so the converter's peak comes from GNU time, a
    // small process that starts it.
    const fs::path peak_file = capture / "peak-kib";
    if (memory_bound_mib > 0) {
      setup.arguments.insert(setup.arguments.begin(),
                             {"-f", "%M", "-o", peak_file.string(), program.string()});
      program = "/usr/bin/time";
    }
    if (signal != 0) {
      // Once the temporary file exists, the document is being written.
      setup.while_running = [&out_folder, signal](pid_t pid) {
        while (!HasTemporary(out_folder)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::kill(pid, signal);
      };
    }
    const test_support::ProcessOutcome result = test_support::RunProcess(program, setup, capture);
    input.writer = {};
    const Snapshot after = TakeSnapshot(out_folder);

    if (signal != 0) {
      QCOMPARE(result.signal, signal);
      QCOMPARE(Describe(after), Describe(before));
      QVERIFY(after == before);
      return;
    }
    if (memory_bound_mib > 0) {
      const QString peak = QString::fromStdString(ReadWholeFile(peak_file)).trimmed();
      QVERIFY2(!peak.isEmpty() && peak.toLong() <= long{memory_bound_mib} * 1024,
               qPrintable(QStringLiteral("peak %1 KiB").arg(peak)));
    }
    const QString error = QString::fromStdString(result.standard_error);
    QVERIFY(result.standard_output.empty());
    Snapshot expected = before;
    if (converter.converts) {
      QCOMPARE(result.exit_status, 0);
      QVERIFY2(error.isEmpty(), qPrintable(error));
      const QString written = output.written.isEmpty() ? output.name : output.written;
      QVERIFY2(after.contains(written), qPrintable(Describe(after)));
      CheckDocument(after.at(written).bytes, input.path);
      // A replaced file keeps what it was; a new one is what any new file is.
      Entry& file = expected[written];
      if (file.kind.isEmpty()) {
        file = {QStringLiteral("file"), {}, 0666u & ~CurrentUmask(), ::geteuid(), ::getegid()};
      }
      file.bytes = after.at(written).bytes;
    } else {
      QCOMPARE(result.exit_status, 1);
      QVERIFY2(error.startsWith("morvelin-convert: ") && error.count(u'\n') == 1,
               qPrintable(error));
      QVERIFY2(error.trimmed().endsWith(converter.reason), qPrintable(error));
      // The file as the user typed it, its control characters escaped.
      const QString named = converter.names_input ? input.path : output.name;
      QString typed = named;
      typed.replace(u'\n', QStringLiteral("\\n")).replace(u'\x1b', QStringLiteral("\\x1b"));
      QVERIFY2(error.startsWith("morvelin-convert: " + typed + ": "), qPrintable(error));
    }
    QCOMPARE(Describe(after), Describe(expected));
    QVERIFY(after == expected);
  }

 private:
  // Rows: the input, what the window gives (window limit 64 KiB), what the
  // converter gives (limit 2 GiB - 1), the converter's output, the privilege
  // the case needs to mean anything, a signal sent to the converter while it
  // writes, and a bound on the converter's memory. One table, longer than a
  // function should be, read best whole: each row is a fault.
  static void AddCases() {
    QTest::addColumn<MakeInput>("make");
    QTest::addColumn<Outcome>("window");
    QTest::addColumn<Outcome>("converter");
    QTest::addColumn<Output>("output");
    QTest::addColumn<Privilege>("privilege");
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("memory_bound_mib");
    const auto row = [](const char* tag, const MakeInput& make, const Outcome& window,
                        const Outcome& converter, const Output& output = {},
                        Privilege privilege = Privilege::kAny, int signal = 0,
                        int memory_bound_mib = 0) {
      QTest::newRow(tag) << make << window << converter << output << privilege << signal
                         << memory_bound_mib;
    };
    const Outcome not_applicable = NotApplicable();
    const QString no_file = QString::fromStdString(std::strerror(ENOENT));
    const QString denied = QString::fromStdString(std::strerror(EACCES));
    const QString not_regular = QStringLiteral("Not a regular file (a pipe, a device or a socket)");
    const Outcome endless =
        Fails("too large: more than 2147483647 bytes, the limit is 2147483647 bytes");

    row("missing file", Missing("gone.wav"), Fails(no_file + '.'), Fails(no_file));
    row("directory", Directory(), Fails(QString::fromStdString(std::strerror(EISDIR)) + '.'),
        Fails(QString::fromStdString(std::strerror(EISDIR))));
    row("no read permission", Unreadable(), Fails(denied + '.'), Fails(denied), {},
        Privilege::kUnprivileged);
    row("empty file", File("empty.wav", {}), Fails("is empty: there is nothing to convert."),
        Fails("empty file: there is nothing to convert"));
    row("one byte", File("one.raw", QByteArray(1, '\x80')), Converts(), Converts());
    row("exactly the window's limit", File("limit.raw", QByteArray(kWindowLimit, '\x11')),
        Converts(), Converts());
    row("one byte over the window's limit", File("over.raw", QByteArray(kWindowLimit + 1, '\x11')),
        Fails("is too large: 65537 bytes, the limit is 65536 bytes."), Converts());
    row("sparse 4 GiB", Sparse("four.raw", std::uintmax_t{4} << 30),
        Fails("is too large: 4294967296 bytes, the limit is 65536 bytes."),
        Fails("too large: 4294967296 bytes, the limit is 2147483647 bytes"));
    row("sparse 5 GiB", Sparse("five.raw", std::uintmax_t{5} << 30),
        Fails("is too large: 5368709120 bytes, the limit is 65536 bytes."),
        Fails("too large: 5368709120 bytes, the limit is 2147483647 bytes"));
    row(
        "endless device",
        [](const QString&) {
          return Input{QStringLiteral("/dev/zero"), {}};
        },
        Fails(not_regular), endless, {}, Privilege::kAny, 0, 80);
    row("endless FIFO", Fifo({}), Fails(not_regular), endless, {}, Privilege::kAny, 0, 80);
    row("FIFO closed after a few bytes", Fifo("RIFF\x01\x02"), Fails(not_regular), Converts());
    // The converter waits for a writer, as cat and sox do.
    row("FIFO without a writer", LonelyFifo(), Fails(not_regular), not_applicable);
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
    row("control characters in a missing name", Missing(QStringLiteral("two\nlines\x1b.wav")),
        Fails(no_file + '.'), Fails(no_file));
    row("leading dash", File("-o.wav", "\x05"), Converts(), Converts());

    const MakeInput fine = File("fine.wav", "\x05\x06\x07");
    row("output in a missing folder", fine, not_applicable,
        Fails("cannot create a file in folder 'missing': " + no_file, false),
        NamedOutput(QStringLiteral("missing/envelope.xml")));
    row("new output in a read-only folder", fine, not_applicable,
        Fails("cannot create a file in folder 'read-only': " + denied, false),
        InReadOnlyFolder(false), Privilege::kUnprivileged);
    row("writable output in a read-only folder", fine, not_applicable,
        Fails("cannot create a file in folder 'read-only': " + denied, false),
        InReadOnlyFolder(true), Privilege::kUnprivileged);
    row("replaced output keeps mode 0640", fine, not_applicable, Converts(),
        ExistingOutput(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    row("replaced output of another user keeps owner and mode 0600", fine, not_applicable,
        Converts(), ExistingOutput(QFileDevice::ReadOwner | QFileDevice::WriteOwner, true),
        Privilege::kRoot);
    row("write-protected output", fine, not_applicable, Fails(denied, false),
        ExistingOutput(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther),
        Privilege::kUnprivileged);
    row("output name of 247 bytes", fine, not_applicable, Converts(),
        NamedOutput(QString(243, u'n') + QStringLiteral(".xml")));
    row("output name of 248 bytes", fine, not_applicable, Converts(),
        NamedOutput(QString(244, u'n') + QStringLiteral(".xml")));
    row("output name of 255 bytes", fine, not_applicable, Converts(),
        NamedOutput(QString(251, u'n') + QStringLiteral(".xml")));
    row("output through a dangling link", fine, not_applicable, Converts(),
        LinkedOutput(QStringLiteral("link.xml"),
                     {QStringLiteral("link.xml"), QStringLiteral("target.xml")},
                     QStringLiteral("target.xml")));
    row("output through a link loop", fine, not_applicable,
        Fails(QString::fromStdString(std::strerror(ELOOP)), false),
        LinkedOutput(QStringLiteral("a.xml"),
                     {QStringLiteral("a.xml"), QStringLiteral("b.xml"), QStringLiteral("b.xml"),
                      QStringLiteral("a.xml")},
                     {}));

    // A long conversion over an existing output, ended by a signal while the
    // temporary file exists.
    const MakeInput long_input = Sparse("long.raw", std::uintmax_t{1} << 30);
    const Output existing = ExistingOutput(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    row("interrupted", long_input, not_applicable, Converts(), existing, Privilege::kAny, SIGINT);
    row("terminated", long_input, not_applicable, Converts(), existing, Privilege::kAny, SIGTERM);
    row("hung up", long_input, not_applicable, Converts(), existing, Privilege::kAny, SIGHUP);
  }

  // Root reads and writes whatever the permissions say, so the permission
  // cases only mean something in the unprivileged run of this suite; only
  // root can make a file of another user.
  static const char* PrivilegeMismatch(Privilege privilege) {
    if (privilege == Privilege::kUnprivileged && ::geteuid() == 0) {
      return "root ignores file permissions; faults_test_unprivileged runs this case";
    }
    if (privilege == Privilege::kRoot && ::geteuid() != 0) {
      return "only root can give a file to another user";
    }
    return nullptr;
  }

  // The converter under test: the build's, or a copy the unprivileged run
  // can reach (the build folder may be closed to other users).
  static std::filesystem::path ConverterProgram() {
    const char* copy = std::getenv("MORVELIN_CONVERT");
    return copy != nullptr && *copy != '\0' ? copy : MORVELIN_CONVERT;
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
      QCOMPARE(
          lines[7 + i].toStdString(),
          envelope::PointLine(static_cast<std::int32_t>(i), static_cast<std::uint8_t>(bytes[i])));
    }
  }

  std::unique_ptr<QTemporaryDir> scratch_;
};

}  // namespace morvelin

QTEST_MAIN(morvelin::FaultsTest)
#include "faults_test.moc"
