// The platform's reading of an integer from text, with a default for text that is no number.
#pragma once

class QString;

namespace lumaq {

/// Skips leading blanks, then takes an optional sign and either decimal digits or hexadecimal
/// digits after "$", "x" or "0x". Unless the whole text is such a number within the range of a
/// 32-bit signed integer, the answer is `defaultValue`.
int StrToIntDef(const QString& text, int defaultValue);

} // namespace lumaq
