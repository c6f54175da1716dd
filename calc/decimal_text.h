// The design's numbers as text with the user's decimal separator: every step
// of a calculation reads the text a field or cell holds, computes in extended
// precision and writes the rounded result back as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "calc/extended.h"
#include "calc/numbers.h"

namespace kv {

class DecimalText {
public:
    explicit DecimalText(char separator)
        : separator_(separator)
    { }

    char Separator() const { return separator_; }
    ext::Ext Num(std::string_view text) const { return ParseNumber(text, separator_); }
    std::string Text(ext::Ext value) const { return FormatNumber(value, separator_); }
    // A result rounded to 10^digit; the extended value is narrowed to double
    // first, as every rounded result of the design is.
    static double Round(ext::Ext value, std::int8_t digit) { return RoundToDigits(ext::ToDouble(value), digit); }

private:
    char separator_;
};

}  // namespace kv
