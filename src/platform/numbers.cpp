// Numbers as text: a single shown with up to 7 significant digits and a
// double with up to 15, in plain or exponent form ("0.075", "-119.5",
// "1E-26"), never with a trailing decimal point; and text read back as a
// number, BASIC style: blanks around it are ignored, the longest leading
// number counts ("12abc" is 12), and text that starts with no number is 0.
#include "platform/platform.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace kelp {

namespace {

// Formats a value with a number of significant digits, %G style.
std::string formatDigits(double value, int digits) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
  if (value == 0.0) return "0";  // also -0
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.*G", digits, value);
  std::string text = buffer;
  // Exponents lose their leading zeros: 1E-05 becomes 1E-5.
  const size_t e = text.find('E');
  if (e != std::string::npos) {
    const size_t digit = e + 2;
    while (digit + 1 < text.size() && text[digit] == '0') text.erase(digit, 1);
  }
  return text;
}

// Returns the length of the leading number of a text from a position:
// digits with an optional point and an optional exponent; 0 when none.
size_t numberLength(const std::string& s, size_t at) {
  size_t i = at, digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const size_t expStart = j;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
    if (j > expStart) i = j;
  }
  return i - at;
}

}  // namespace

// Text of a single with up to 7 significant digits, no trailing point.
std::string textOfSingle(float value) { return formatDigits(double(value), 7); }

// Text of a double with up to 15 significant digits, no trailing point.
std::string textOfDouble(double value) { return formatDigits(value, 15); }

// Number of a text; blanks around it ignored, the leading number counts,
// 0 when the text does not start with a number.
double numberOfText(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t length = numberLength(text, i);
  if (length == 0) return 0.0;
  double value = 0.0;
  const auto result = std::from_chars(text.data() + i, text.data() + i + length, value);
  if (result.ec == std::errc::result_out_of_range) {
    value = text.find_first_of("-", i) < i + length ? 0.0 : HUGE_VAL;  // underflow or overflow
  } else if (result.ec != std::errc()) {
    return 0.0;
  }
  return negative ? -value : value;
}

// Whether a text, blanks around it aside, is one number and nothing else.
bool isWholeNumberText(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const size_t length = numberLength(text, i);
  if (length == 0) return false;
  i += length;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  return i == text.size();
}

}  // namespace kelp
