#include "files/display_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace morvelin::files {
namespace {

namespace fs = std::filesystem;

struct NameCase {
  const char* what;
  std::string utf8;              // as the user typed it and errors show it
  fs::path::string_type native;  // as the system spells it
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }
};

class PathNames : public testing::TestWithParam<NameCase> {};

// Names reach the system without the ANSI code page of Windows in between,
// and come back into messages as they were typed.
TEST_P(PathNames, GoToTheSystemAsItSpellsThemAndComeBackUnchanged) {
  EXPECT_EQ(PathFromDisplayName(GetParam().utf8).native(), GetParam().native);
  EXPECT_EQ(DisplayName(fs::path(GetParam().native)), GetParam().utf8);
}

#if defined(_WIN32)
INSTANTIATE_TEST_SUITE_P(
    Names, PathNames,
    testing::Values(NameCase{"Ascii", "sub/sample.raw", L"sub/sample.raw"},
                    NameCase{"BeyondAscii", "r\xc3\xa9sum\xc3\xa9 \xd0\xb6.raw",
                             L"r\u00e9sum\u00e9 \u0436.raw"},
                    NameCase{"BeyondTheBasicPlane", "\xf0\x9f\x8e\xb5.raw", L"\U0001F3B5.raw"}));

TEST(PathFromDisplayName, RefusesWhatIsNotUtf8) {
  EXPECT_THROW(PathFromDisplayName("\xff.raw"), fs::filesystem_error);
}
#else
// Names on POSIX are bytes, UTF-8 or not, and pass unchanged.
INSTANTIATE_TEST_SUITE_P(Names, PathNames,
                         testing::Values(NameCase{"Ascii", "sub/sample.raw", "sub/sample.raw"},
                                         NameCase{"BeyondAscii",
                                                  "r\xc3\xa9sum\xc3\xa9 \xd0\xb6.raw",
                                                  "r\xc3\xa9sum\xc3\xa9 \xd0\xb6.raw"},
                                         NameCase{"NotUtf8", "\xff\xfe.raw", "\xff\xfe.raw"}));
#endif

}  // namespace
}  // namespace morvelin::files
