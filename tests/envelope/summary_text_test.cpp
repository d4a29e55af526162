#include <gtest/gtest.h>

#include <clocale>
#include <ostream>
#include <string>

#include "envelope/summary_text.h"

namespace morvelin::envelope {
namespace {

struct ElapsedCase {
  long double seconds;
  const char* with_point;
  const char* with_comma;
  friend void PrintTo(const ElapsedCase& c, std::ostream* os) { *os << c.with_point; }
};

class ElapsedSecondsTextTable : public testing::TestWithParam<ElapsedCase> {};

TEST_P(ElapsedSecondsTextTable, RoundsOnTheEighteenDigitDecimalForm) {
  EXPECT_EQ(ElapsedSecondsText(GetParam().seconds, '.'), GetParam().with_point);
  EXPECT_EQ(ElapsedSecondsText(GetParam().seconds, ','), GetParam().with_comma);
}

// 0.005L and 2.675L lie just below the decimals written: the half-up decision
// is taken on their 18-digit decimal form, which reads 5 and 2.675.
INSTANTIATE_TEST_SUITE_P(
    Documented, ElapsedSecondsTextTable,
    testing::Values(
        ElapsedCase{0.0L, "0.00", "0,00"}, ElapsedCase{0.004L, "0.00", "0,00"},
        ElapsedCase{0.0004L, "0.00", "0,00"}, ElapsedCase{0.005L, "0.01", "0,01"},
        ElapsedCase{0.125L, "0.13", "0,13"}, ElapsedCase{0.126L, "0.13", "0,13"},
        ElapsedCase{1.23456L, "1.23", "1,23"}, ElapsedCase{2.675L, "2.68", "2,68"},
        ElapsedCase{12.3456L, "12.35", "12,35"}, ElapsedCase{99.996L, "100.00", "100,00"},
        ElapsedCase{123.456L, "123.50", "123,50"}, ElapsedCase{1234.56L, "1235.00", "1235,00"},
        ElapsedCase{9999.4L, "9999.00", "9999,00"}, ElapsedCase{9999.5L, "1E04", "1E04"},
        ElapsedCase{12345.6L, "1.235E04", "1,235E04"}, ElapsedCase{1.5e12L, "1.5E12", "1,5E12"}));

// The C library formats with the process locale's separator; the text must
// still come out right when a comma locale is active.
TEST(ElapsedSecondsText, IgnoresTheProcessNumericLocale) {
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/install-deps generates it)";
  }
  const std::string point = ElapsedSecondsText(1.23456L, '.');
  const std::string scientific = ElapsedSecondsText(12345.6L, '.');
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(point, "1.23");
  EXPECT_EQ(scientific, "1.235E04");
}

TEST(SummaryMessage, CountsOneLessThanTheBytes) {
  EXPECT_EQ(SummaryMessage(44, "0.00"),
            "XML Envelope Generated. 43 points created in 0.00 seconds.");
  EXPECT_EQ(SummaryMessage(1, "1,235E04"),
            "XML Envelope Generated. 0 points created in 1,235E04 seconds.");
}

}  // namespace
}  // namespace morvelin::envelope
