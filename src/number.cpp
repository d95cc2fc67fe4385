#include "number.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Beyond every range a caller asks for; digits past it only make the number too large.
constexpr int64_t WHOLE_CAP = 1000000000000000;  // 10^15
// Fraction digits kept: a millionth is finer than any unit the commands use.
constexpr int64_t FRACTION_CAP = 1000000;
// The largest unit: with it neither product below can overflow.
constexpr int64_t SCALE_CAP = 1000000000;

}  // namespace

bool read_decimal(const char** text, int64_t scale, int64_t lo, int64_t hi, int64_t* value)
{
    const char* p = *text;
    while (is_white_space(*p))
        p++;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int64_t whole = 0;
    bool digits = false, too_large = false;
    for (; is_digit(*p); p++) {
        digits = true;
        whole = whole * 10 + (*p - '0');
        if (whole >= WHOLE_CAP) {
            too_large = true;
            whole = WHOLE_CAP;
        }
    }
    int64_t fraction = 0, denominator = 1;
    if (scale > 1 && *p == '.' && (digits || is_digit(p[1]))) {
        for (p++; is_digit(*p); p++) {
            digits = true;
            if (denominator < FRACTION_CAP) {
                fraction = fraction * 10 + (*p - '0');
                denominator *= 10;
            }
        }
    }
    if (!digits || too_large || scale < 1 || scale > SCALE_CAP || whole > WHOLE_CAP / scale)
        return false;
    int64_t v = whole * scale + fraction * scale / denominator;
    if (negative)
        v = -v;
    if (v < lo || v > hi)
        return false;
    *value = v;
    *text = p;
    return true;
}

bool read_integer(const char** text, int64_t lo, int64_t hi, int64_t* value)
{
    return read_decimal(text, 1, lo, hi, value);
}
