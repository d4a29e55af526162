#include "files/user_locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace morvelin::files {
namespace {

// Sets the environment variable `name`, or removes it for a null `value`.
void SetVariable(const char* name, const char* value) {
#if defined(_WIN32)
  ::_putenv_s(name, value != nullptr ? value : "");
#else
  if (value != nullptr) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
#endif
}

TEST(UserDecimalSeparator, FollowsTheUserLocale) {
  const char* saved = std::getenv("LC_ALL");
  const std::string restore = saved ? saved : "";
  SetVariable("LC_ALL", "de_DE.UTF-8");
  const char german = UserDecimalSeparator();
  SetVariable("LC_ALL", "C");
  const char plain = UserDecimalSeparator();
  SetVariable("LC_ALL", saved ? restore.c_str() : nullptr);
  EXPECT_EQ(plain, '.');
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8";
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(german, ',');
}

}  // namespace
}  // namespace morvelin::files
