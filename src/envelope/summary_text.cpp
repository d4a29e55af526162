#include "envelope/summary_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace morvelin::envelope {

std::string ShortestNumberText(double value) {
  char text[64];
  auto [end, error] =
      std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed);
  if (error != std::errc()) end = std::to_chars(std::begin(text), std::end(text), value).ptr;
  return {text, end};
}

std::string ElapsedSecondsText(long double seconds, char decimal_separator) {
  // The decisions below are taken on the value's 18 most significant decimal
  // digits, never on its binary form: 0.005 and 2.675 round up as written.
  char scientific[64];
  std::snprintf(scientific, sizeof scientific, "%.17Le", seconds);
  std::string_view form(scientific);
  std::string sign;
  if (form.front() == '-') {
    sign.assign(1, '-');
    form.remove_prefix(1);
  }
  std::string digits;  // the 18 digits, without the C library's separator
  for (char c : form.substr(0, form.find('e'))) {
    if (c >= '0' && c <= '9') digits += c;
  }
  int exponent = std::stoi(std::string(form.substr(form.find('e') + 1)));

  // At most 4 significant digits and at most 2 after the separator.
  const int kept = std::min(4, exponent + 3);
  std::string rounded;
  if (kept >= 0) {
    rounded = digits.substr(0, static_cast<std::size_t>(kept));
    if (digits[static_cast<std::size_t>(kept)] >= '5') {
      int i = kept - 1;
      for (; i >= 0 && rounded[static_cast<std::size_t>(i)] == '9'; --i) {
        rounded[static_cast<std::size_t>(i)] = '0';
      }
      if (i >= 0) {
        ++rounded[static_cast<std::size_t>(i)];
      } else {
        rounded.assign(1, '1');
        ++exponent;
      }
    }
  }
  while (!rounded.empty() && rounded.back() == '0') rounded.pop_back();

  std::string result = sign;
  if (rounded.empty()) {
    result += '0';
    result += decimal_separator;
    result += "00";
    return result;
  }
  if (exponent <= 3) {
    // Fixed: the digit for 10^p is rounded[exponent - p] where it exists.
    auto digit_at = [&](int power) {
      const int index = exponent - power;
      return index >= 0 && index < static_cast<int>(rounded.size())
                 ? rounded[static_cast<std::size_t>(index)]
                 : '0';
    };
    for (int power = std::max(exponent, 0); power >= 0; --power) result += digit_at(power);
    result += decimal_separator;
    result += digit_at(-1);
    result += digit_at(-2);
    return result;
  }
  result += rounded.front();
  if (rounded.size() > 1) {
    result += decimal_separator;
    result.append(rounded, 1);
  }
  char power[16];
  std::snprintf(power, sizeof power, "E%02d", exponent);
  result += power;
  return result;
}

std::string SummaryText(std::int64_t points, std::string_view elapsed_text) {
  return "XML Envelope Generated. " + std::to_string(points) + " points created in " +
         std::string(elapsed_text) + " seconds.";
}

std::string SummaryMessage(std::int64_t byte_count, std::string_view elapsed_text) {
  return SummaryText(byte_count - 1, elapsed_text);
}

}  // namespace morvelin::envelope
