#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "envelope/conversion_error.h"
#include "files/display_name.h"
#include "files/native_file.h"
#include "files/replacement.h"
#include "files/temporary_name.h"

namespace morvelin::files {
namespace {

namespace fs = std::filesystem;

// Every signal that can be caught and whose default action ends the
// process: an interrupt, a termination, a hang-up, a write beyond `ulimit -f`
// (SIGXFSZ), a CPU limit, a broken pipe, a timer, a fault.
sigset_t CleanUpSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s :
       {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV,
        SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS}) {
    sigaddset(&set, s);
  }
#if defined(SIGPOLL)
  sigaddset(&set, SIGPOLL);
#endif
#if defined(SIGPWR)
  sigaddset(&set, SIGPWR);
#endif
#if defined(SIGSTKFLT)
  sigaddset(&set, SIGSTKFLT);
#endif
#if defined(SIGRTMIN)
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&set, s);
#endif
  return set;
}

// The temporary files a signal must not leave behind: a run keeps each of
// its outputs complete beside its target until all of them are, so there
// may be many. A signal handler can reach nothing but process-wide state, so
// this list is that state. It changes only while the clean-up signals are
// blocked (SignalsHeld), and the handler only reads it. Each file is named
// within its folder, open as `folder`, so that it is found even when the
// folder has moved.
struct PendingTemporary {
  PendingTemporary* previous;
  PendingTemporary* next;
  int folder;
  std::string name;
};
PendingTemporary* pending_temporaries = nullptr;
// The signals whose action was taken over while any temporary is pending.
sigset_t taken_over_signals;

// Runs with every clean-up signal blocked, so that a second one (a second
// Ctrl-C, `timeout` sending its signal twice) waits until every file is
// gone.
extern "C" void RemoveTemporariesAndDie(int signal_number) {
  for (const PendingTemporary* pending = pending_temporaries; pending != nullptr;
       pending = pending->next) {
    ::unlinkat(pending->folder, pending->name.c_str(), 0);
  }
  // The process now dies of the signal as it would have without us.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  ::raise(signal_number);
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
}

// How many SignalsHeld of this thread hold every clean-up signal: inside
// one, another has nothing to change (a batch places thousands of files,
// each in a step of its own).
thread_local int t_holds = 0;

// Blocks the clean-up signals for as long as it lives.
class SignalsHeld {
 public:
  SignalsHeld() {
    if (t_holds++ > 0) return;
    const sigset_t signals = CleanUpSignals();
    ::pthread_sigmask(SIG_BLOCK, &signals, &previous_);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  ~SignalsHeld() {
    if (--t_holds == 0) ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

 private:
  sigset_t previous_;
};

// Only signals left to their default action are taken over: those the
// process ignores stay ignored, and those something else handles (a
// sanitizer, a debugger's helper) stay with it.
void TakeOverSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporariesAndDie;
  action.sa_mask = CleanUpSignals();
  sigemptyset(&taken_over_signals);
  const sigset_t signals = CleanUpSignals();
  for (int s = 1; s < NSIG; ++s) {
    if (sigismember(&signals, s) != 1) continue;
    struct sigaction previous {};
    if (::sigaction(s, nullptr, &previous) != 0) continue;
    if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL) continue;
    if (::sigaction(s, &action, nullptr) == 0) sigaddset(&taken_over_signals, s);
  }
}

void GiveBackSignals() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  for (int s = 1; s < NSIG; ++s) {
    if (sigismember(&taken_over_signals, s) == 1) ::sigaction(s, &default_action, nullptr);
  }
}

// While it lives, the clean-up signals remove `name` in `folder` (and every
// other pending temporary) before they end the process. Made and destroyed
// only while SignalsHeld lives.
class RemovedOnSignal {
 public:
  RemovedOnSignal(int folder, const fs::path& name)
      : pending_(new PendingTemporary{nullptr, pending_temporaries, folder, name.native()}) {
    if (pending_->next == nullptr) {
      TakeOverSignals();
    } else {
      pending_->next->previous = pending_;
    }
    pending_temporaries = pending_;
  }
  RemovedOnSignal(const RemovedOnSignal&) = delete;
  RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;
  ~RemovedOnSignal() {
    if (pending_->next != nullptr) pending_->next->previous = pending_->previous;
    (pending_->previous != nullptr ? pending_->previous->next : pending_temporaries) =
        pending_->next;
    if (pending_temporaries == nullptr) GiveBackSignals();
    delete pending_;
  }

 private:
  PendingTemporary* pending_;
};

// A folder that outputs are written in, open for as long as any of them
// needs it, and shared by all of them: a run may write thousands of files
// in one folder.
class Folder {
 public:
  Folder(int fd, bool readable) : fd_(fd), readable_(readable) {}
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() { ::close(fd_); }
  int fd() const { return fd_; }
  // Whether it is open for reading, as syncing it needs.
  bool readable() const { return readable_; }
  // Whether a file was put in place here since the folder was last synced.
  bool unsynced = false;

 private:
  int fd_;
  bool readable_;
};

// The open folder at `path`, the one already open when there is one.
std::shared_ptr<Folder> OpenFolder(const fs::path& path, std::error_code& error) {
  static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<Folder>> open_folders;
  struct stat known_info {};
  if (::stat(path.c_str(), &known_info) == 0) {
    const auto known = open_folders.find({known_info.st_dev, known_info.st_ino});
    if (known != open_folders.end()) {
      if (std::shared_ptr<Folder> folder = known->second.lock(); folder && folder->readable()) {
        return folder;
      }
    }
  }
  bool readable = true;
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) {
    // A folder one may write in but not list.
    readable = false;
    fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    error = LastSystemError();
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  std::weak_ptr<Folder>& known = open_folders[{info.st_dev, info.st_ino}];
  if (std::shared_ptr<Folder> folder = known.lock(); folder && folder->readable() >= readable) {
    ::close(fd);
    return folder;
  }
  auto folder = std::make_shared<Folder>(fd, readable);
  known = folder;
  return folder;
}

// What a path leads to once its symbolic links are followed.
struct Target {
  fs::path path;
  bool exists = false;
  struct stat info {};
};

fs::path FolderOfLink(const fs::path& link) {
  return link.has_parent_path() ? link.parent_path() : fs::path(".");
}

// Linux's fs.protected_symlinks: in a sticky folder anyone may write to
// (/tmp), a link is followed only when it belongs to the follower or to the
// folder's owner, so that another user's link cannot send a write elsewhere.
// The kernel stops the shell's ">" there; the links followed here, by hand,
// are held to the same rule, even where the setting is off.
void RefuseProtectedLink(const fs::path& link, const struct stat& link_info,
                         const std::string& name) {
  struct stat folder {};
  if (::stat(FolderOfLink(link).c_str(), &folder) != 0) {
    throw envelope::ConversionError::CannotWrite(name, LastSystemError());
  }
  const bool sticky_and_open = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  if (sticky_and_open && link_info.st_uid != ::geteuid() && link_info.st_uid != folder.st_uid) {
    throw envelope::ConversionError::CannotWrite(
        name, "not following the symbolic link " + envelope::Quoted(DisplayName(link)) +
                  ": it belongs to another user, in a sticky folder anyone may write to "
                  "(the rule of Linux's fs.protected_symlinks)");
  }
}

Target Resolve(const fs::path& path, const std::string& name) {
  // As many links as the system itself follows before it calls it a loop.
  constexpr int kMostLinks = 40;
  Target target{path};
  for (int links = 0;; ++links) {
    if (::lstat(target.path.c_str(), &target.info) != 0) {
      if (errno != ENOENT) throw envelope::ConversionError::CannotWrite(name, LastSystemError());
      return target;  // a dangling link creates the file it points to
    }
    if (!S_ISLNK(target.info.st_mode)) {
      target.exists = true;
      return target;
    }
    RefuseProtectedLink(target.path, target.info, name);
    if (links == kMostLinks) {
      throw envelope::ConversionError::CannotWrite(
          name, std::make_error_code(std::errc::too_many_symbolic_link_levels));
    }
    std::error_code error;
    const fs::path link = fs::read_symlink(target.path, error);
    if (error) throw envelope::ConversionError::CannotWrite(name, error);
    target.path = link.is_absolute() ? link : target.path.parent_path() / link;
  }
}

// The file a resolved target is: an existing one by its device and number,
// a new one by its folder's and its name.
std::optional<TargetIdentity> IdentityOf(const Target& target) {
  if (target.exists) {
    return TargetIdentity{static_cast<std::uint64_t>(target.info.st_dev),
                          static_cast<std::uint64_t>(target.info.st_ino),
                          {}};
  }
  struct stat folder {};
  if (::stat(FolderOf(target.path).c_str(), &folder) != 0) return std::nullopt;
  return TargetIdentity{static_cast<std::uint64_t>(folder.st_dev),
                        static_cast<std::uint64_t>(folder.st_ino), target.path.filename().native()};
}

class PosixReplacement final : public Replacement {
 public:
  explicit PosixReplacement(const fs::path& path) : Replacement(path) {
    const Target target = Resolve(path, name());
    if (target.exists && S_ISDIR(target.info.st_mode)) {
      throw envelope::ConversionError::CannotWrite(name(),
                                                   std::make_error_code(std::errc::is_a_directory));
    }
    if (std::optional<TargetIdentity> identity = IdentityOf(target)) {
      set_identity(std::move(*identity));
    }
    if (target.exists && !S_ISREG(target.info.st_mode)) {
      WriteInPlace(target.path);
      return;
    }
    if (target.exists && ::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) {
      throw envelope::ConversionError::CannotWrite(name(), LastSystemError());
    }
    WriteBeside(target.path);
    if (target.exists) TakeOverMetadata(target.info);
  }

  PosixReplacement(const PosixReplacement&) = delete;
  PosixReplacement& operator=(const PosixReplacement&) = delete;
  ~PosixReplacement() override { Discard(); }

 private:
  // Created and registered as one step, so that no signal comes between.
  NativeFile CreateGuarded(const fs::path& path, std::error_code& error) override {
    if (!folder_) folder_ = OpenFolder(FolderOf(path), error);
    if (!folder_) return {};
    const SignalsHeld held;
    NativeFile file = NativeFile::CreateNewIn(folder_->fd(), path.filename(), error);
    if (!error)
      removed_on_signal_ = std::make_unique<RemovedOnSignal>(folder_->fd(), path.filename());
    return file;
  }

  // Renamed and forgotten as one step: a signal in between would remove
  // whatever next took the temporary's name.
  std::error_code PutInPlace(const fs::path& temporary, const fs::path& target) override {
    const SignalsHeld held;
    if (::renameat(folder_->fd(), temporary.filename().c_str(), folder_->fd(),
                   target.filename().c_str()) != 0) {
      return LastSystemError();
    }
    folder_->unsynced = true;
    removed_on_signal_.reset();
    return {};
  }

  void RemoveGuarded(const fs::path& temporary) noexcept override {
    const SignalsHeld held;
    ::unlinkat(folder_->fd(), temporary.filename().c_str(), 0);
    removed_on_signal_.reset();
  }

  // The rename lasts only once the folder is on the disk too; a file system
  // that cannot sync folders says EINVAL and has nothing more to do.
  // Once for all the files a batch put in one folder.
  void Placed(const fs::path& target) override {
    if (!folder_->unsynced) return;
    folder_->unsynced = false;
    int folder = folder_->fd();
    if (!folder_->readable())
      folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    const bool synced = ::fsync(folder) == 0 || errno == EINVAL;
    const std::error_code error = LastSystemError();
    if (folder != folder_->fd()) ::close(folder);
    if (!synced) throw envelope::ConversionError::CannotWrite(name(), error);
  }

  // A link keeps the replaced file whole at no cost; where the file system
  // has no links, the file itself moves aside, and the target's name is
  // empty for a moment that only SIGKILL could interrupt.
  std::error_code KeepAside(const fs::path& target, fs::path& kept) override {
    const int folder = folder_->fd();
    const fs::path name = target.filename();
    for (int attempt = 0;; ++attempt) {
      const fs::path aside = TemporaryName(".morvelin-");
      if (::linkat(folder, name.c_str(), folder, aside.c_str(), 0) == 0) {
        kept = FolderOf(target) / aside;
        return {};
      }
      if (errno == ENOENT) return {};  // nothing to keep
      if (errno == EEXIST && attempt < 100) continue;
      if (errno == EEXIST) return LastSystemError();
      // No link: a folder in the way (which the rename would refuse), or a
      // file system without links.
      struct stat info {};
      if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? std::error_code() : LastSystemError();
      }
      if (S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::is_a_directory);
      if (::renameat(folder, name.c_str(), folder, aside.c_str()) != 0) return LastSystemError();
      kept = FolderOf(target) / aside;
      return {};
    }
  }

  // A link to the file now at `target` is put back by moving it over; the
  // second name left when both were one file goes too.
  void Restore(const fs::path& kept, const fs::path& target) noexcept override {
    const int folder = folder_->fd();
    if (kept.empty()) {
      ::unlinkat(folder, target.filename().c_str(), 0);
      return;
    }
    ::renameat(folder, kept.filename().c_str(), folder, target.filename().c_str());
    ::unlinkat(folder, kept.filename().c_str(), 0);
  }

  void RemoveKept(const fs::path& kept) noexcept override {
    ::unlinkat(folder_->fd(), kept.filename().c_str(), 0);
  }

  // The owner first: changing it may clear the set-id bits of the mode.
  void TakeOverMetadata(const struct stat& replaced) {
    const int fd = file().native_handle();
    if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
      [[maybe_unused]] const int group_only = ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
    }
    if (::fchmod(fd, replaced.st_mode & 07777) != 0) Fail(LastSystemError());
  }

  std::shared_ptr<Folder> folder_;  // where the temporary file is
  std::unique_ptr<RemovedOnSignal> removed_on_signal_;
};

}  // namespace

QuietStandardError::QuietStandardError() {
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nowhere < 0) return;
  saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved_ >= 0 && ::dup2(nowhere, STDERR_FILENO) < 0) {
    ::close(saved_);
    saved_ = -1;
  }
  ::close(nowhere);
}

QuietStandardError::~QuietStandardError() {
  if (saved_ < 0) return;
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
}

// Every clean-up signal: a fault while the batch places still ends the
// process at once, as the system does not let it wait.
struct TerminationHeld::Held {
  SignalsHeld signals;
};

TerminationHeld::TerminationHeld() : held_(std::make_unique<Held>()) {}
TerminationHeld::~TerminationHeld() = default;

std::optional<TargetIdentity> IdentityOfTarget(const std::filesystem::path& path,
                                               const std::string& name) {
  return IdentityOf(Resolve(path, name));
}

std::unique_ptr<Replacement> NewReplacement(const std::filesystem::path& path) {
  return std::make_unique<PosixReplacement>(path);
}

}  // namespace morvelin::files
