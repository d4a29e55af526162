#include "files/output_file.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "envelope/conversion_error.h"
#include "files/display_name.h"
#include "files/output_batch.h"
#include "files/temporary_name.h"

namespace morvelin::files {
namespace {

namespace fs = std::filesystem;

// Bytes that a text mode would change: CR, LF, the DOS end-of-file mark.
const std::string kDocument = "<Envelope>\r\n\x1a\n\xff</Envelope>\n";

std::string Contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Every file of `folder`, by its name as the system spells it, with its
// contents.
std::map<fs::path, std::string> Files(const fs::path& folder) {
  std::map<fs::path, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename()] = Contents(entry.path());
  }
  return files;
}

// Whether the system keeps `path` out of ordinary listings: a dot name on
// POSIX, the hidden attribute on Windows.
bool IsHidden(const fs::path& path) {
#if defined(_WIN32)
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
#else
  return path.filename().string().starts_with('.');
#endif
}

class OutputFileTest : public testing::Test {
 protected:
  void SetUp() override {
    for (;;) {
      dir_ = fs::temp_directory_path() / TemporaryName("morvelin-output-test-");
      if (fs::create_directory(dir_)) break;
    }
  }
  void TearDown() override {
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
      if (!entry.is_symlink()) {
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
      }
    }
    fs::remove_all(dir_);
  }

  fs::path dir_;
};

struct ReplacementCase {
  const char* what;
  fs::path name;                        // as the system spells it
  std::optional<std::string> existing;  // what the file holds before, if it exists
  friend void PrintTo(const ReplacementCase& c, std::ostream* os) { *os << c.what; }
};

class Replacement : public OutputFileTest, public testing::WithParamInterface<ReplacementCase> {};

// While the document is written, it is in one hidden file beside the target,
// which stays as it was; once committed, the target holds the document,
// shown like any file, and nothing else is left.
TEST_P(Replacement, WritesAHiddenTemporaryThenPutsItInPlace) {
  const ReplacementCase& c = GetParam();
  const fs::path target = dir_ / c.name;
  std::map<fs::path, std::string> before;
  if (c.existing) {
    std::ofstream(target, std::ios::binary) << *c.existing;
    before = Files(dir_);
  }

  const std::unique_ptr<OutputFile> output = OpenReplacement(target);
  output->Write(kDocument.substr(0, 5));
  output->Write(kDocument.substr(5));

  std::map<fs::path, std::string> during = Files(dir_);
  ASSERT_EQ(during.size(), before.size() + 1);
  for (const auto& [name, bytes] : before) {
    EXPECT_EQ(during[name], bytes);
    during.erase(name);
  }
  EXPECT_TRUE(IsHidden(dir_ / during.begin()->first)) << during.begin()->first;

  output->Commit();
  EXPECT_EQ(Files(dir_), (std::map<fs::path, std::string>{{c.name, kDocument}}));
  EXPECT_FALSE(IsHidden(target));
}

// "résultat ж.xml" as the system spells it.
#if defined(_WIN32)
const fs::path kNameBeyondAscii = L"r\u00e9sultat \u0436.xml";
#else
const fs::path kNameBeyondAscii = "r\xc3\xa9sultat \xd0\xb6.xml";
#endif

INSTANTIATE_TEST_SUITE_P(
    Targets, Replacement,
    testing::Values(ReplacementCase{"NewFile", "out.xml", std::nullopt},
                    ReplacementCase{"ExistingFile", "out.xml", "the previous document\n"},
                    ReplacementCase{"NameBeyondAscii", kNameBeyondAscii, "previous"}),
    [](const auto& info) { return std::string(info.param.what); });

// A document that is not committed never reaches the target, and its
// temporary file goes, whether it is dropped or just forgotten.
TEST_F(OutputFileTest, UncommittedOutputLeavesTheTargetAsItWas) {
  const fs::path target = dir_ / "out.xml";
  std::ofstream(target, std::ios::binary) << "kept";
  const std::map<fs::path, std::string> before = Files(dir_);

  const std::unique_ptr<OutputFile> discarded = OpenReplacement(target);
  discarded->Write(kDocument);
  discarded->Discard();
  EXPECT_EQ(Files(dir_), before);

  OpenReplacement(target)->Write(kDocument);
  EXPECT_EQ(Files(dir_), before);
}

// A file the user may not write to is refused as the shell's ">" refuses it;
// on Windows, the read-only attribute is what takes the write permissions
// away.
TEST_F(OutputFileTest, WriteProtectedTargetIsRefusedAndKept) {
  const fs::path target = dir_ / "out.xml";
  std::ofstream(target, std::ios::binary) << "kept";
  fs::permissions(target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
#if !defined(_WIN32)
  if (std::ofstream(target, std::ios::app).is_open()) {
    GTEST_SKIP() << "this user may write to a write-protected file (root)";
  }
#endif
  const std::map<fs::path, std::string> before = Files(dir_);

  try {
    OpenReplacement(target);
    ADD_FAILURE() << "a write-protected file was taken";
  } catch (const envelope::ConversionError& error) {
    EXPECT_EQ(error.file(), DisplayName(target));
#if defined(_WIN32)
    EXPECT_EQ(error.reason(), envelope::ReasonText({ERROR_ACCESS_DENIED, std::system_category()}));
#else
    EXPECT_EQ(error.reason(), "Permission denied");
#endif
  }
  EXPECT_EQ(Files(dir_), before);
}

#if !defined(_WIN32)
enum class Owner { kFollower, kNobody };

struct ProtectedLinkCase {
  const char* name;
  mode_t folder_mode;
  Owner folder_owner;
  Owner link_owner;
  bool followed;  // as the kernel's fs.protected_symlinks would follow it
  friend void PrintTo(const ProtectedLinkCase& c, std::ostream* os) { *os << c.name; }
};

class ProtectedLink : public OutputFileTest,
                      public testing::WithParamInterface<ProtectedLinkCase> {};

// A link in a sticky folder anyone may write to, such as /tmp, that points at
// "kept.xml" beside that folder. Giving a link to another user takes root.
TEST_P(ProtectedLink, IsFollowedOnlyWhereTheSystemFollowsIt) {
  const ProtectedLinkCase& c = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user takes root";
  const struct passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "this system has no user \"nobody\"";
  const auto uid = [&](Owner owner) {
    return owner == Owner::kNobody ? nobody->pw_uid : ::geteuid();
  };

  const fs::path shared = dir_ / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), c.folder_mode), 0);
  ASSERT_EQ(::chown(shared.c_str(), uid(c.folder_owner), static_cast<gid_t>(-1)), 0);
  std::ofstream(dir_ / "kept.xml", std::ios::binary) << "kept";
  const fs::path link = shared / "out.xml";
  fs::create_symlink("../kept.xml", link);
  ASSERT_EQ(::lchown(link.c_str(), uid(c.link_owner), static_cast<gid_t>(-1)), 0);

  try {
    const std::unique_ptr<OutputFile> output = OpenReplacement(link);
    output->Write(kDocument);
    output->Commit();
    EXPECT_TRUE(c.followed) << "the link was followed";
  } catch (const envelope::ConversionError& error) {
    EXPECT_FALSE(c.followed) << error.what();
    EXPECT_EQ(error.file(), DisplayName(link));
    EXPECT_EQ(error.reason(),
              "not following the symbolic link " + envelope::Quoted(DisplayName(link)) +
                  ": it belongs to another user, in a sticky folder anyone may write to "
                  "(the rule of Linux's fs.protected_symlinks)");
  }
  EXPECT_EQ(Contents(dir_ / "kept.xml"), c.followed ? kDocument : "kept");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Files(shared).size(), 1U) << "a temporary file was left beside the link";
}

INSTANTIATE_TEST_SUITE_P(
    Owners, ProtectedLink,
    testing::Values(ProtectedLinkCase{"AnotherUsersLinkInAStickyOpenFolder", 01777,
                                      Owner::kFollower, Owner::kNobody, false},
                    ProtectedLinkCase{"OwnLinkInAStickyOpenFolder", 01777, Owner::kNobody,
                                      Owner::kFollower, true},
                    ProtectedLinkCase{"FolderOwnersLinkInAStickyOpenFolder", 01777, Owner::kNobody,
                                      Owner::kNobody, true},
                    ProtectedLinkCase{"AnotherUsersLinkInAnOpenFolderNotSticky", 0777,
                                      Owner::kFollower, Owner::kNobody, true},
                    ProtectedLinkCase{"AnotherUsersLinkInAStickyFolderNotOpen", 01755,
                                      Owner::kFollower, Owner::kNobody, true}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

// The outputs of a batch stay beside their targets, complete, until the
// batch commits; then all of them are in place and nothing else is left.
TEST_F(OutputFileTest, BatchPutsItsOutputsInPlaceOnlyTogether) {
  std::ofstream(dir_ / "a.xml", std::ios::binary) << "previous";
  const std::map<fs::path, std::string> before = Files(dir_);
  OutputBatch batch;
  for (const char* name : {"a.xml", "a.svg"}) {
    const std::unique_ptr<OutputFile> output = batch.OpenReplacement(dir_ / name);
    output->Write(kDocument);
    output->Commit();
  }
  std::map<fs::path, std::string> during = Files(dir_);
  EXPECT_EQ(during.size(), 3U);
  EXPECT_EQ(during["a.xml"], "previous");
  EXPECT_EQ(during.count("a.svg"), 0U);

  batch.Commit();
  EXPECT_EQ(Files(dir_),
            (std::map<fs::path, std::string>{{"a.xml", kDocument}, {"a.svg", kDocument}}));
}

// A batch that goes without committing leaves every target as it was, the
// completed outputs' included.
TEST_F(OutputFileTest, BatchDroppedBeforeItCommitsLeavesEveryTarget) {
  std::ofstream(dir_ / "a.xml", std::ios::binary) << "previous";
  const std::map<fs::path, std::string> before = Files(dir_);
  {
    OutputBatch batch;
    const std::unique_ptr<OutputFile> complete = batch.OpenReplacement(dir_ / "a.xml");
    complete->Write(kDocument);
    complete->Commit();
    batch.OpenReplacement(dir_ / "b.xml")->Write(kDocument);
  }
  EXPECT_EQ(Files(dir_), before);
}

struct FolderAtCase {
  const char* what;
  std::size_t at;  // which output's target becomes a folder
  friend void PrintTo(const FolderAtCase& c, std::ostream* os) { *os << c.what; }
};

class BatchWithAFolderInTheWay : public OutputFileTest,
                                 public testing::WithParamInterface<FolderAtCase> {};

// An output that cannot go into place (its target became a folder while the
// run wrote) takes back those placed before it: the files they replaced are
// back, the new ones gone, and the error names the output. Under wine the
// roll-back runs through wine's MoveFileExW and CreateHardLinkW on a Linux
// folder; whether Windows's own ReplaceFileW keeps a hard-linked file whole
// on NTFS, wine cannot show.
TEST_P(BatchWithAFolderInTheWay, PutsTheEarlierSetBack) {
  const std::vector<fs::path> names = {"p-1.xml", "p-1.svg", "p-2.xml",
                                       "p-2.svg", "p-3.xml", "p-3.svg"};
  for (const char* old : {"p-1.xml", "p-2.xml", "p-3.xml"}) {
    std::ofstream(dir_ / old, std::ios::binary) << "previous";
  }
  const fs::path in_the_way = dir_ / names[GetParam().at];
  {
    OutputBatch batch;
    for (const fs::path& name : names) {
      const std::unique_ptr<OutputFile> output = batch.OpenReplacement(dir_ / name);
      output->Write(kDocument);
      output->Commit();
    }
    fs::remove(in_the_way);
    fs::create_directory(in_the_way);
    try {
      batch.Commit();
      ADD_FAILURE() << "the batch committed";
    } catch (const envelope::ConversionError& error) {
      EXPECT_EQ(error.file(), DisplayName(in_the_way));
    }
  }
  EXPECT_TRUE(fs::is_directory(in_the_way));
  fs::remove(in_the_way);
  std::map<fs::path, std::string> expected;
  for (const char* old : {"p-1.xml", "p-2.xml", "p-3.xml"}) {
    if (old != names[GetParam().at]) expected[old] = "previous";
  }
  EXPECT_EQ(Files(dir_), expected);
}

INSTANTIATE_TEST_SUITE_P(Outputs, BatchWithAFolderInTheWay,
                         testing::Values(FolderAtCase{"First", 0}, FolderAtCase{"Middle", 3},
                                         FolderAtCase{"Last", 5}),
                         [](const auto& info) { return std::string(info.param.what); });

struct SameFileCase {
  const char* what;
  const char* first;   // in the test's folder, which is the working folder
  const char* second;  // "{dir}" stands for the folder's whole path
  bool exists;         // the file is there before the batch
  bool same;
  friend void PrintTo(const SameFileCase& c, std::ostream* os) { *os << c.what; }
};

class BatchOfOneFile : public OutputFileTest, public testing::WithParamInterface<SameFileCase> {
 protected:
  void SetUp() override {
    OutputFileTest::SetUp();
    previous_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    OutputFileTest::TearDown();
  }

  fs::path previous_;
};

// Two outputs of one run that would write one file, by whatever names, are
// refused before either is written; the file stays as it was.
TEST_P(BatchOfOneFile, RefusesTheSecondNameForAFileItWrites) {
  const SameFileCase& c = GetParam();
  if (c.exists) std::ofstream("out.xml", std::ios::binary) << "previous";
  if (std::string_view(c.second) == "link.xml") fs::create_symlink("out.xml", "link.xml");
  const std::map<fs::path, std::string> before = Files(dir_);
  std::string second = c.second;
  if (second.starts_with("{dir}")) second = DisplayName(dir_) + second.substr(5);

  OutputBatch batch;
  const std::unique_ptr<OutputFile> first = batch.OpenReplacement(c.first);
  try {
    batch.OpenReplacement(PathFromDisplayName(second));
    EXPECT_FALSE(c.same) << "not refused";
  } catch (const envelope::ConversionError& error) {
    EXPECT_TRUE(c.same) << error.what();
    EXPECT_EQ(error.file(), second);
    EXPECT_EQ(error.reason(),
              "it is the same file as \"" + std::string(c.first) + "\", which this run writes too");
  }
  first->Discard();
  EXPECT_EQ(Files(dir_), before);
}

#if defined(_WIN32)
constexpr bool kNamesIgnoreCase = true;
#else
constexpr bool kNamesIgnoreCase = false;
#endif

INSTANTIATE_TEST_SUITE_P(
    Names, BatchOfOneFile,
    testing::Values(SameFileCase{"ExistingByTheSameName", "out.xml", "out.xml", true, true},
                    SameFileCase{"ExistingWithADot", "out.xml", "./out.xml", true, true},
                    SameFileCase{"ExistingByItsWholePath", "out.xml", "{dir}/out.xml", true, true},
                    SameFileCase{"NewWithADot", "out.xml", "./out.xml", false, true},
                    SameFileCase{"NewByItsWholePath", "out.xml", "{dir}/out.xml", false, true},
                    SameFileCase{"NewInCapitals", "out.xml", "OUT.XML", false, kNamesIgnoreCase},
                    SameFileCase{"AnotherFile", "out.xml", "out.svg", true, false}),
    [](const auto& info) { return std::string(info.param.what); });

#if !defined(_WIN32)
INSTANTIATE_TEST_SUITE_P(
    Links, BatchOfOneFile,
    testing::Values(SameFileCase{"ExistingThroughALink", "out.xml", "link.xml", true, true},
                    SameFileCase{"NewThroughADanglingLink", "out.xml", "link.xml", false, true}),
    [](const auto& info) { return std::string(info.param.what); });
#endif

#if !defined(_WIN32)
struct SpecialFileCase {
  const char* what;
  const char* file;  // "fifo", or a device's path
  friend void PrintTo(const SpecialFileCase& c, std::ostream* os) { *os << c.what; }
};

class BatchOfOneSpecialFile : public OutputFileTest,
                              public testing::WithParamInterface<SpecialFileCase> {};

// A FIFO or a device, which outputs write in place, named twice through a
// link, is refused when the second name opens, and by RefuseSameFile before
// either opens.
TEST_P(BatchOfOneSpecialFile, RefusesTheSecondName) {
  fs::path target = GetParam().file;
  int reader = -1;
  if (target == "fifo") {
    target = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
    reader = ::open(target.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
  }
  const fs::path link = dir_ / "link";
  fs::create_symlink(target, link);
  const std::string expected_reason =
      "it is the same file as \"" + DisplayName(target) + "\", which this run writes too";

  const std::vector<fs::path> both = {target, link};
  try {
    OutputBatch::RefuseSameFile(both);
    ADD_FAILURE() << "RefuseSameFile did not refuse";
  } catch (const envelope::ConversionError& error) {
    EXPECT_EQ(error.file(), DisplayName(link));
    EXPECT_EQ(error.reason(), expected_reason);
  }
  OutputBatch batch;
  const std::unique_ptr<OutputFile> first = batch.OpenReplacement(target);
  try {
    batch.OpenReplacement(link);
    ADD_FAILURE() << "the second name was not refused";
  } catch (const envelope::ConversionError& error) {
    EXPECT_EQ(error.file(), DisplayName(link));
    EXPECT_EQ(error.reason(), expected_reason);
  }
  if (reader >= 0) ::close(reader);
}

INSTANTIATE_TEST_SUITE_P(Files, BatchOfOneSpecialFile,
                         testing::Values(SpecialFileCase{"Fifo", "fifo"},
                                         SpecialFileCase{"Device", "/dev/null"}),
                         [](const auto& info) { return std::string(info.param.what); });

// A signal that ends the program while a batch holds several complete
// outputs removes all of them, and the targets stay as they were.
TEST_F(OutputFileTest, SignalRemovesEveryOutputOfTheBatch) {
  std::ofstream(dir_ / "a.xml", std::ios::binary) << "previous";
  const std::map<fs::path, std::string> before = Files(dir_);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGTERM, SIG_DFL);
    OutputBatch batch;
    std::vector<std::unique_ptr<OutputFile>> outputs;
    for (const char* name : {"a.xml", "b.xml", "c.svg"}) {
      outputs.push_back(batch.OpenReplacement(dir_ / name));
      outputs.back()->Write(kDocument);
    }
    outputs[0]->Commit();
    outputs[1]->Commit();
    ::raise(SIGTERM);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(Files(dir_), before);
}
#endif

}  // namespace
}  // namespace morvelin::files
