#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "files/native_file.h"
#include "files/output_file.h"

namespace morvelin::files {

// The file a target names, whatever the spelling that led to it: an existing
// file by its device and number, a new one by its folder's and its name.
struct TargetIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  std::string name;  // empty for an existing file; as the system compares names

  bool operator==(const TargetIdentity&) const = default;
};

struct TargetIdentityHash {
  std::size_t operator()(const TargetIdentity& identity) const noexcept;
};

// While it lives, the signals that would end the process (on Windows, the
// console's control events) wait, and take effect when it goes: whatever
// it guards happens wholly before them or not at all. One may live inside
// another.
class TerminationHeld {
 public:
  TerminationHeld();
  TerminationHeld(const TerminationHeld&) = delete;
  TerminationHeld& operator=(const TerminationHeld&) = delete;
  ~TerminationHeld();

 private:
  struct Held;
  std::unique_ptr<Held> held_;
};

// What OpenReplacement gives on every platform: the writing, committing and
// discarding of a temporary file beside the target. Each platform's
// subclass finds the target, guards the temporary file against the ways the
// user interrupts the program (it is removed first), and puts it in place.
// Each hook that creates, moves or removes the temporary file changes the
// guard with it in one step, so that an interrupt never removes a file the
// program does not own.
class Replacement : public OutputFile {
 public:
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement() override = default;

  const std::string& name() const override { return name_; }
  void Write(std::string_view bytes) override;
  // Completes the temporary file (on the disk, and closed) without putting
  // it in place: after this, only putting it in place can fail.
  void Prepare();
  void Commit() override;

  // A batch's steps, each after Prepare, while a TerminationHeld lives.
  // Place puts the temporary file in the target's place, keeping the file
  // it replaces aside under a name of its own; it throws ConversionError
  // naming the output, having left the target as it was. PutBack undoes a
  // Place: the earlier file goes back, or the new one goes. Settle drops
  // what was kept aside, once every output of the batch is in place.
  void Place();
  // After every Place of the batch: the placed file lasts through a crash
  // of the system once this has returned.
  void SyncPlaced();
  void PutBack() noexcept;
  void Settle() noexcept;

  // The file this output replaces or writes in place.
  const std::optional<TargetIdentity>& identity() const { return identity_; }
  // Subclasses call it from their destructor too, while they still guard
  // the temporary file.
  void Discard() noexcept override;

 protected:
  // `path` as the user gave it, for the messages.
  explicit Replacement(const std::filesystem::path& path);

  // Writes into the existing `target` itself: a device or a FIFO, which has
  // nothing to keep whole.
  void WriteInPlace(const std::filesystem::path& target);
  // Writes into a new temporary file in `target`'s folder; its name is short
  // and of a fixed length, so it fits wherever the target's own name does.
  void WriteBeside(const std::filesystem::path& target);

  [[noreturn]] void Fail(std::error_code error);
  NativeFile& file() { return file_; }
  void set_identity(TargetIdentity identity) { identity_ = std::move(identity); }

 private:
  // Creates the temporary file at `path` as NativeFile::CreateNew does and,
  // when it did, guards it.
  virtual NativeFile CreateGuarded(const std::filesystem::path& path, std::error_code& error) = 0;
  // Last changes to the complete temporary file before it is closed.
  virtual void BeforeClose(NativeFile& /*temporary*/) {}
  // Puts the closed temporary file in the target's place in one step, and
  // stops guarding it when it did.
  virtual std::error_code PutInPlace(const std::filesystem::path& temporary,
                                     const std::filesystem::path& target) = 0;
  // Removes the temporary file and stops guarding it.
  virtual void RemoveGuarded(const std::filesystem::path& temporary) noexcept = 0;
  // After the temporary file took the target's place, or several did.
  virtual void Placed(const std::filesystem::path& /*target*/) {}
  // Gives the file at `target`, if there is one, a second name beside it
  // (a link, or failing that the file itself moved there), set in `kept`;
  // `kept` stays empty when there is no such file.
  virtual std::error_code KeepAside(const std::filesystem::path& target,
                                    std::filesystem::path& kept) = 0;
  // Puts the file kept aside back at `target`, or removes `target` when
  // nothing was kept.
  virtual void Restore(const std::filesystem::path& kept,
                       const std::filesystem::path& target) noexcept = 0;
  virtual void RemoveKept(const std::filesystem::path& kept) noexcept = 0;

  std::string name_;
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  NativeFile file_;
  std::filesystem::path kept_;  // the replaced file, while the batch places
  std::optional<TargetIdentity> identity_;
  bool prepared_ = false;
  bool placed_ = false;
};

// The platform's Replacement for `path`, as OpenReplacement opens it.
std::unique_ptr<Replacement> NewReplacement(const std::filesystem::path& path);

// What the file at `path` is, as NewReplacement finds it; none where the
// system does not tell. Errors name `name`.
std::optional<TargetIdentity> IdentityOfTarget(const std::filesystem::path& path,
                                               const std::string& name);

// The folder `path` is in; "." for a bare name.
std::filesystem::path FolderOf(const std::filesystem::path& path);

}  // namespace morvelin::files
