// Reading the numbers of protocol commands: optional white space, an optional sign, decimal
// digits and, where a fraction is allowed, a point and more digits. Nothing else belongs to a
// number ("1e9" reads as 1, as a scan for an integer would), and a value outside the caller's
// range is refused instead of wrapping or saturating, so that no command can carry a value
// into arithmetic that overflows.
#pragma once

#include <cstdint>

// The white space of protocol lines: blank, tab, line feed, carriage return, form feed,
// vertical tab.
inline bool is_white_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Reads an integer at *text. When it lies in [lo, hi], stores it in *value, moves *text past
// it and returns true; otherwise (no digits, or out of range) returns false and changes nothing.
bool read_integer(const char** text, int64_t lo, int64_t hi, int64_t* value);

// Reads a decimal number ("2", "2.5", ".5", "-0") in units of 1/scale of it: with scale 1000
// "2.5" seconds read as 2500 milliseconds. Digits finer than one unit are dropped (toward
// zero). Range and result as for read_integer, the range in those units.
bool read_decimal(const char** text, int64_t scale, int64_t lo, int64_t hi, int64_t* value);
