// Number formatting and parsing for the display, the log and the state file.
// Locale-independent, and the same on Linux and Windows.
#pragma once

#include <string>
#include <string_view>

namespace num {

// printf's "%.<precision>g" in the C locale, exponent with a sign and at least
// two digits (1e+08, 5.5511151e-17).
std::string formatG(double value, int precision);

// The state file's number: the shortest decimal that reads back as exactly the
// same double; positional for zero and magnitudes in [1e-6, 1e21), otherwise
// exponent form without leading zeros (1e+21, 1e-7, 5e-324). False, and out
// unchanged, for infinities and NaN.
bool formatShortest(double value, std::string& out);

// The send amount: optional sign, digits with at most one decimal point and an
// optional exponent, or the words inf, infinity and nan in any letter case
// (with an optional sign). The whole text must be the number. False for any
// other text and for a finite text that overflows to infinity. Subnormals
// are accepted. No trimming: callers trim first. Correctly rounded, however
// many digits, in time proportional to the text's length.
bool parseAmount(std::string_view text, double& value);

// A JSON number (RFC 8259 grammar) as a double. False for text outside the
// grammar and for a value too large in magnitude for a double. Correctly
// rounded, in time proportional to the text's length.
bool parseJsonNumber(std::string_view text, double& value);

}  // namespace num
