// Number text: %g for the display and the log, shortest round-trip decimals
// for the state file, the amount parser and the JSON number parser. Pure
// functions only (no fakes), so this file also runs in the Windows build under
// Wine, where the C runtime's printf and strtod are different code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "app/sandbox/numbers.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();

std::uint64_t bitsOf(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

double fromBits(std::uint64_t b) {
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// Exact bits, so that -0 and 0 differ.
testing::AssertionResult sameDouble(double got, double want) {
  if (bitsOf(got) == bitsOf(want)) return testing::AssertionSuccess();
  char text[80];
  std::snprintf(text, sizeof text, "got %.17g, want %.17g", got, want);
  return testing::AssertionFailure() << text;
}

TEST(Numbers, FormatGAsPrintf) {
  const struct {
    double value;
    int precision;
    const char* text;
  } cases[] = {
      {1.25, 8, "1.25"},
      {8, 8, "8"},
      {100, 8, "100"},
      {0.1, 4, "0.1"},
      {1, 4, "1"},
      {25, 4, "25"},
      {0.1, 8, "0.1"},
      {1.4500000000000002, 8, "1.45"},
      {123456789, 8, "1.2345679e+08"},
      {12345678, 8, "12345678"},
      {12345678, 4, "1.235e+07"},
      {0.00001, 8, "1e-05"},
      {0.0001, 8, "0.0001"},
      {0.000123456789, 8, "0.00012345679"},
      {-2.5, 8, "-2.5"},
      {0, 8, "0"},
      {-0.0, 8, "-0"},
      {1e8, 8, "1e+08"},
      {99999999.5, 8, "1e+08"},  // rounding carries into the exponent
      {0.123456789, 8, "0.12345679"},
      {0.123456789, 4, "0.1235"},
      {5.551115123125783e-17, 8, "5.5511151e-17"},
      {0.9999999999999999, 8, "1"},
      {0.30000000000000004, 8, "0.3"},
      {1e100, 8, "1e+100"},
      {1e-100, 8, "1e-100"},
      {kMax, 8, "1.7976931e+308"},
      {kMax, 4, "1.798e+308"},
      {5e-324, 8, "4.9406565e-324"},
      {1234.5, 4, "1234"},              // an exact tie rounds to even
      {123456785, 8, "1.2345678e+08"},  // likewise
      {kInf, 8, "inf"},
      {-kInf, 8, "-inf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(num::formatG(c.value, c.precision), c.text) << c.text << " at precision " << c.precision;
  }
  EXPECT_EQ(num::formatG(std::numeric_limits<double>::quiet_NaN(), 8), "nan");
  EXPECT_EQ(num::formatG(-std::numeric_limits<double>::quiet_NaN(), 8), "nan");
}

TEST(Numbers, FormatGBalancesOfTheFaucetAndSend) {
  double balance = 1.25;
  balance += 0.1;
  balance += 0.1;
  EXPECT_EQ(num::formatG(balance, 8), "1.45");
  double tenths = 0;
  for (int i = 0; i < 3; ++i) tenths += 0.1;
  EXPECT_EQ(num::formatG(tenths, 8), "0.3");
  EXPECT_EQ(num::formatG(tenths - 0.3, 8), "5.5511151e-17");
  for (int i = 3; i < 10; ++i) tenths += 0.1;
  EXPECT_EQ(num::formatG(tenths, 8), "1");
}

TEST(Numbers, FormatShortestLayout) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {8, "8"},
      {100, "100"},
      {1.25, "1.25"},
      {0.95, "0.95"},
      {0.1, "0.1"},
      {1.4500000000000002, "1.4500000000000002"},
      {0.30000000000000004, "0.30000000000000004"},
      {123456789012345680000.0, "123456789012345680000"},
      {1e20, "100000000000000000000"},
      {9.999999999999999e20, "999999999999999900000"},  // last positional value
      {1e21, "1e+21"},
      {1.5e300, "1.5e+300"},
      {1e-6, "0.000001"},                                // first positional value
      {1.5e-6, "0.0000015"},
      {9.99e-7, "9.99e-7"},
      {1e-7, "1e-7"},
      {5.551115123125783e-17, "5.551115123125783e-17"},
      {5e-324, "5e-324"},                                // smallest subnormal
      {2.225073858507201e-308, "2.225073858507201e-308"},   // largest subnormal
      {2.2250738585072014e-308, "2.2250738585072014e-308"}, // smallest normal
      {kMax, "1.7976931348623157e+308"},
      {9007199254740992.0, "9007199254740992"},          // 2^53
      {9007199254740994.0, "9007199254740994"},          // spacing 2 above 2^53
      {0, "0"},
      {-0.0, "-0"},                                      // reads back as -0
      {-1.25, "-1.25"},
      {-100, "-100"},
      {-1e21, "-1e+21"},
      {-5e-324, "-5e-324"},
      {-0.000001, "-0.000001"},
      // Powers of two whose nearest 16-digit decimal falls just outside the
      // narrower lower half of their rounding interval, while the next
      // decimal up reads back.
      {5.960464477539063e-08, "5.960464477539063e-8"},   // 2^-24
      {5.684341886080802e-14, "5.684341886080802e-14"},  // 2^-44
      {6.189700196426902e+26, "6.189700196426902e+26"},  // 2^89
      {7.120236347223045e-307, "7.120236347223045e-307"},  // 2^-1017
  };
  for (const auto& c : cases) {
    std::string out = "unchanged";
    ASSERT_TRUE(num::formatShortest(c.value, out)) << c.text;
    EXPECT_EQ(out, c.text);
  }
  EXPECT_TRUE(sameDouble(std::ldexp(1.0, -24), 5.960464477539063e-08));
  EXPECT_TRUE(sameDouble(std::ldexp(1.0, 89), 6.189700196426902e+26));
}

TEST(Numbers, FormatShortestRefusesNonFinite) {
  for (double v : {kInf, -kInf, std::numeric_limits<double>::quiet_NaN()}) {
    std::string out = "unchanged";
    EXPECT_FALSE(num::formatShortest(v, out));
    EXPECT_EQ(out, "unchanged");
  }
}

// Significant digits of a formatShortest text: no sign, no point, no exponent,
// no leading or trailing zeros.
std::string significantDigits(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c == 'e') break;
    if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits += c;
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  return digits;
}

void checkRoundTrip(double v) {
  std::string out;
  ASSERT_TRUE(num::formatShortest(v, out));
  double back = 0;
  ASSERT_TRUE(num::parseJsonNumber(out, back)) << out;  // also proves the JSON grammar
  ASSERT_TRUE(sameDouble(back, v)) << out;
  const double magnitude = std::fabs(v);
  const bool positional = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21);
  EXPECT_EQ(out.find('e') == std::string::npos, positional) << out;
  // No decimal with one digit fewer reads back: neither the nearest one nor
  // its neighbours (the only candidates that can lie closer to v than the
  // next double).
  const std::size_t count = significantDigits(out).size();
  if (count > 1) {
    char shorter[64];
    std::snprintf(shorter, sizeof shorter, "%.*e", static_cast<int>(count) - 2, magnitude);
    std::uint64_t mantissa = 0;
    const char* p = shorter;
    for (; *p != 'e'; ++p) {
      if (*p != '.') mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    const int exponent = std::atoi(p + 1) - (static_cast<int>(count) - 2);
    for (std::uint64_t candidate : {mantissa - 1, mantissa, mantissa + 1}) {
      char text[64];
      std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(candidate), exponent);
      EXPECT_NE(std::strtod(text, nullptr), magnitude) << out << " vs " << text;
    }
  }
}

TEST(Numbers, FormatShortestRoundTripsPseudoRandomDoubles) {
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  auto next = [&state] {  // splitmix64
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  };
  int checked = 0;
  for (int i = 0; i < 4000; ++i) {  // any bit pattern: mostly huge and tiny exponents
    const double v = fromBits(next());
    if (!std::isfinite(v)) continue;
    checkRoundTrip(v);
    ++checked;
  }
  for (int i = 0; i < 3000; ++i) {  // magnitudes around the positional range
    const double mantissa = static_cast<double>(next() >> 11);  // 53 random bits
    const int shift = static_cast<int>(next() % 150) - 100;
    checkRoundTrip(std::ldexp(mantissa, shift - 52));
  }
  for (int k = -1074; k <= 1023; ++k) checkRoundTrip(std::ldexp(1.0, k));  // every power of two
  EXPECT_GT(checked, 3900);
}

struct ParseCase {
  const char* text;
  bool ok;
  double value;  // when ok
};

TEST(Numbers, ParseAmount) {
  const ParseCase cases[] = {
      {"1.5", true, 1.5},
      {"2", true, 2},
      {"+3", true, 3},
      {"0", true, 0},
      {"-0", true, -0.0},
      {"-2", true, -2},
      {".5", true, 0.5},
      {"5.", true, 5},
      {"+.5e-3", true, 0.0005},
      {"1e5", true, 1e5},
      {"1E+5", true, 1e5},
      {"0.30000000000000004", true, 0.30000000000000004},
      {"1.7976931348623157e308", true, kMax},
      {"5e-324", true, 5e-324},  // subnormal
      {"4.9e-324", true, 5e-324},
      {"1e-400", true, 0},       // underflow is just zero
      {"00012", true, 12},
      {"inf", true, kInf},
      {"Infinity", true, kInf},
      {"-INF", true, -kInf},
      {"+iNfInItY", true, kInf},
      {"1.000.50", false, 0},
      {"1e400", false, 0},       // overflow
      {"-1e400", false, 0},
      {"1.8e308", false, 0},
      {"Amount", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {".", false, 0},
      {"1e", false, 0},
      {"1e+", false, 0},
      {"e5", false, 0},
      {"0x10", false, 0},        // no hexadecimal
      {"0x1p3", false, 0},
      {" 2", false, 0},          // no trimming here
      {"2 ", false, 0},
      {"1_000", false, 0},       // no digit separators
      {"1,5", false, 0},         // the caller turns commas into points
      {"--1", false, 0},
      {"infin", false, 0},
      {"infinityy", false, 0},
      {"nan(1)", false, 0},
      {"\xD9\xA1", false, 0},    // Arabic-Indic digit one
      {"1e5.5", false, 0},
  };
  for (const auto& c : cases) {
    double value = 42;
    EXPECT_EQ(num::parseAmount(c.text, value), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_TRUE(sameDouble(value, c.value)) << c.text;
    }
  }
}

TEST(Numbers, ParseAmountReadsNanWords) {
  for (const char* text : {"NaN", "nan", "NAN", "-nan", "+NaN"}) {
    double value = 0;
    EXPECT_TRUE(num::parseAmount(text, value)) << text;
    EXPECT_TRUE(std::isnan(value)) << text;
  }
  double value = 0;
  EXPECT_FALSE(num::parseAmount("nana", value));
  EXPECT_FALSE(num::parseAmount("na", value));
}

TEST(Numbers, ParseJsonNumber) {
  const ParseCase cases[] = {
      {"0", true, 0},
      {"-0", true, -0.0},
      {"8", true, 8},
      {"1.25", true, 1.25},
      {"-1.5e3", true, -1500},
      {"1E+2", true, 100},
      {"0.5e-1", true, 0.05},
      {"1.4500000000000002", true, 1.4500000000000002},
      {"123456789012345680000", true, 123456789012345680000.0},
      {"1.7976931348623157e+308", true, kMax},
      {"5e-324", true, 5e-324},
      {"1e-400", true, 0},
      {"", false, 0},
      {"-", false, 0},
      {"+1", false, 0},
      {"01", false, 0},
      {"-01", false, 0},
      {"1.", false, 0},
      {".5", false, 0},
      {"1e", false, 0},
      {"1e+", false, 0},
      {"1.5.2", false, 0},
      {"--1", false, 0},
      {"Infinity", false, 0},
      {"-Infinity", false, 0},
      {"NaN", false, 0},
      {"0x10", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"1e400", false, 0},
      {"-1e400", false, 0},
      {"1.8e308", false, 0},
  };
  for (const auto& c : cases) {
    double value = 42;
    EXPECT_EQ(num::parseJsonNumber(c.text, value), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_TRUE(sameDouble(value, c.value)) << c.text;
    } else {
      EXPECT_EQ(value, 42) << "changed on failure: " << c.text;
    }
  }
}

}  // namespace
