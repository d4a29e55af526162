#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace morvelin::files {

// Where a document's bytes go, in binary mode. Errors (ConversionError) name
// the output as the user gave it.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual const std::string& name() const = 0;
  virtual void Write(std::string_view bytes) = 0;
  // Makes what was written final.
  virtual void Commit() = 0;
  // Drops what was written, as far as the output allows. Also done by the
  // destructor of an output that was not committed.
  virtual void Discard() noexcept = 0;
};

// Standard output, written as it comes: there is nothing to commit or drop.
std::unique_ptr<OutputFile> OpenStandardOutput();

// The descriptor that `path` names on POSIX systems: /dev/stdout and
// /dev/stderr, /dev/fd/N and /proc/self/fd/N. Writing there goes to the
// descriptor, as to standard output: following the name would replace the
// file it writes to (a log it appends to) or fail (a pipe). None for any
// other path, and on Windows.
std::optional<int> DescriptorNamedBy(const std::filesystem::path& path);

// Descriptor `number`, written as standard output is; errors name it
// "standard output", "standard error" or "descriptor N".
std::unique_ptr<OutputFile> OpenDescriptorOutput(int number);
// The same for standard error.
std::unique_ptr<OutputFile> OpenStandardError();
// The terminal standard error writes to, for a line redrawn in place; it
// stays reachable while QuietStandardError lives. None when standard error
// is not a terminal.
std::unique_ptr<OutputFile> OpenTerminalOfStandardError();
// Standard output that takes the document only on Commit, so that a run that
// fails half way writes nothing there. Until then the bytes are kept in
// memory while they are few, and beyond that in an unnamed temporary file
// (NativeFile::UnnamedTemporary).
std::unique_ptr<OutputFile> OpenHeldStandardOutput(int descriptor = 1);

// While it lives, what anything in the process writes to standard error goes
// nowhere. Decoders print notes of their own there (libmpg123 does on a
// damaged MP3) that would come between the converter's lines; the converter
// writes its own once this has gone. When standard error cannot be set
// aside, it is left as it is.
class QuietStandardError {
 public:
  QuietStandardError();
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;
  ~QuietStandardError();

 private:
  int saved_ = -1;  // a descriptor of the real standard error
};

// The file at `path`, replaced only by a complete document. The bytes go to
// a hidden temporary file in the same folder, which takes the file's place in
// one step on Commit and is removed on Discard, and, while it exists, on an
// interrupt, a termination or a hang-up (on POSIX systems: on any signal
// that can be caught and would end the process, a write beyond `ulimit -f`
// among them).
// - A replaced file keeps its permissions, and its owner and group where the
//   process may set them; a new one gets the usual permissions (0666 less the
//   umask). A file the user may not write to is refused, as the shell's ">"
//   would refuse it.
// - Through a symbolic link (or a chain of them) the file it points to is
//   written, and created when it does not exist; a loop is an error. As
//   Linux's fs.protected_symlinks has it, a link in a sticky folder anyone
//   may write to is followed only when it belongs to this user or to the
//   folder's owner; another's is refused.
// - An existing output that is not a regular file (a device, a FIFO) is
//   written in place, as there is nothing to keep whole.
// - On Commit the data and then the folder reach the disk, so the new file is
//   complete even after a crash.
std::unique_ptr<OutputFile> OpenReplacement(const std::filesystem::path& path);

}  // namespace morvelin::files
