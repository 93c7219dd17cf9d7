// Tests of numbers as text and text as numbers.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace kelp {
namespace {

TEST(Numbers, SinglesShowSevenSignificantDigits) {
  // Seven digits fit in plain form, so 1234567 stays as it is, while 123456789 is rounded to
  // 1.234568E+8. Zeros after the point do not count as digits: 0.0174532925 keeps 1745329.
  // Negative zero loses its sign.
  const std::pair<float, const char*> cases[] = {
      {32.0f, "32"},        {0.075f, "0.075"},       {-119.5f, "-119.5"}, {0.0f, "0"},
      {-0.0f, "0"},         {1e-26f, "1E-26"},       {123456789.0f, "1.234568E+8"},
      {0.1f, "0.1"},        {1.0f / 3.0f, "0.3333333"}, {1234567.0f, "1234567"},
      {5119.5f, "5119.5"},  {-3.0f, "-3"},           {0.0174532925f, "0.01745329"},
  };
  for (auto [value, text] : cases) EXPECT_EQ(textOfSingle(value), text) << value;
}

TEST(Numbers, DoublesShowFifteenSignificantDigits) {
  // 123456789012345 has exactly fifteen digits and therefore still shows without an exponent.
  const std::pair<double, const char*> cases[] = {
      {0.1, "0.1"},
      {1.0 / 3.0, "0.333333333333333"},
      {123456789012345.0, "123456789012345"},
      {0.0174532925199433, "0.0174532925199433"},
      {-2.5, "-2.5"},
      {1e-300, "1E-300"},
  };
  for (auto [value, text] : cases) EXPECT_EQ(textOfDouble(value), text) << value;
}

TEST(Numbers, TextReadsAsItsLeadingNumber) {
  // Reading stops at the first character that cannot continue the number, and text without a
  // number gives 0. An exponent without digits is dropped, so "1e" is 1, while "e5" has nothing
  // before its exponent and is 0.
  const std::pair<const char*, double> cases[] = {
      {"", 0},          {"abc", 0},     {" 5 ", 5},      {"-5", -5},       {"1e3", 1000},
      {"12abc", 12},    {"1E-26", 1e-26}, {".5", 0.5},   {"-.5", -0.5},    {"+7", 7},
      {"1e", 1},        {"-", 0},       {".", 0},        {"  -119.5", -119.5}, {"3.", 3},
      {"1e+2", 100},    {"0.075", 0.075}, {"e5", 0},     {"1.234568E+8", 123456800},
  };
  for (auto [text, value] : cases) EXPECT_DOUBLE_EQ(numberOfText(text), value) << '"' << text << '"';
}

TEST(Numbers, ShownSinglesReadBackClose) {
  for (float v : {0.075f, -119.5f, 1e-26f, 3.14159265f, 7168.0f, -1e20f}) {
    const double back = numberOfText(textOfSingle(v));
    // The tolerance is relative because the values run from 1e-26 to 1e20. Rounding to seven
    // digits changes a value by at most 5e-7 of itself, which stays within 1e-6.
    EXPECT_NEAR(back, v, std::abs(v) * 1e-6) << v;
  }
}

}  // namespace
}  // namespace kelp
