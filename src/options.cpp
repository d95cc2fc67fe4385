/*
 * Keeps the current value of each option in an array parallel to the constant option table, both
 * indexed by option_e, so the rows must stay in the order of the enum. A front end turns a name
 * into an index with find_option and passes it to set_option, which checks the text against the
 * row's kind and range before storing. The values are filled from the table's defaults on first
 * use, so no start-up call is needed.
 */
#include "options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// clang-format off
const option_t option_table[OPTION_COUNT] = {
    // name                 kind            min       default  max          listed in
    {"UCI_LimitStrength",   OPTION_CHECK,   0,        0,       1,           IN_BOTH},
    {"UCI_Elo",             OPTION_SPIN,    ELO_MIN,  1600,    ELO_MAX,     IN_BOTH},
    {"MultiPV",             OPTION_SPIN,    1,        1,       MAX_MULTIPV, IN_BOTH},
    {"Move Overhead",       OPTION_SPIN,    0,        0,       5000,        IN_BOTH},
    {"UCI_ShowWDL",         OPTION_CHECK,   0,        0,       1,           IN_UCI},
    {"Ponder",              OPTION_CHECK,   0,        0,       1,           IN_XBOARD},
    {"Clear Hash",          OPTION_BUTTON,  0,        0,       0,           IN_XBOARD},
};
// clang-format on

namespace {

int32_t values[OPTION_COUNT];
bool values_set = false;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool blank(char c) { return c == ' ' || c == '\t'; }

// Names compare without letter case; a run of blanks matches one blank, and blanks around
// the name do not count.
bool same_name(const char* text, const char* name)
{
    while (blank(*text))
        text++;
    while (*name) {
        // One blank in the name needs at least one in the text and takes the whole run: "move
        // overhead" matches "Move Overhead", "MoveOverhead" does not.
        if (blank(*name)) {
            if (!blank(*text))
                return false;
            while (blank(*text))
                text++;
            name++;
            continue;
        }
        // A text that ends early fails here, because its zero differs from the name's character,
        // so the loop does not run past its end.
        if (lower(*text) != lower(*name))
            return false;
        text++, name++;
    }
    while (blank(*text))
        text++;
    // Anything left over means a longer name, so "MultiPV2" is not "MultiPV".
    return *text == 0;
}

void ensure_defaults()
{
    if (!values_set)
        options_reset();
}

// The text with blanks around it removed, into buf.
const char* trimmed(const char* text, char* buf, size_t n)
{
    while (blank(*text))
        text++;
    size_t len = 0;
    // Keeps at most n - 1 characters to leave room for the terminator; n must be at least 1. A
    // longer text is cut before its trailing blanks are removed.
    while (text[len] && len + 1 < n)
        len++;
    while (len > 0 && blank(text[len - 1]))
        len--;
    for (size_t i = 0; i < len; i++)
        buf[i] = text[i];
    buf[len] = 0;
    return buf;
}

}  // namespace

int32_t option_value(option_e option)
{
    ensure_defaults();
    return values[option];
}

void options_reset()
{
    for (int i = 0; i < OPTION_COUNT; i++)
        values[i] = option_table[i].default_value;
    values_set = true;
}

int find_option(const char* name, option_protocols_e protocol)
{
    // The protocols are bits: IN_BOTH (3) shares a bit with either one, while an option listed
    // IN_UCI (1) is not found for IN_XBOARD (2).
    for (int i = 0; i < OPTION_COUNT; i++)
        if ((option_table[i].protocols & protocol) && same_name(name, option_table[i].name))
            return i;
    return -1;
}

bool set_option(option_e option, const char* value, char* error, size_t n)
{
    // Must come before a value is stored; otherwise the first later read would fill in the
    // defaults and wipe out the new value.
    ensure_defaults();
    const option_t& o = option_table[option];
    char text[64];
    trimmed(value ? value : "", text, sizeof text);
    switch (o.kind) {
    case OPTION_BUTTON:
        // A button has nothing to store: true only says that the press was accepted, and acting on
        // it is left to the caller.
        if (*text) {
            std::snprintf(error, n, "%s is a button and takes no value; unchanged", o.name);
            return false;
        }
        return true;
    case OPTION_CHECK:
        // Comparing as names do makes the words independent of letter case, so "TRUE" is taken
        // too.
        if (same_name(text, "true") || same_name(text, "1")) {
            values[option] = 1;
            return true;
        }
        if (same_name(text, "false") || same_name(text, "0")) {
            values[option] = 0;
            return true;
        }
        std::snprintf(error, n, "%s must be true or false (1 or 0), not \"%s\"; unchanged", o.name, text);
        return false;
    case OPTION_SPIN: {
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it, so an old ERANGE would refuse a
        // good number.
        errno = 0;
        long long v = *text ? std::strtoll(text, &end, 10) : 0;
        // A remainder at end refuses "12abc". The range is tested on the long long, before the
        // cast below, so a number too large for 32 bits is refused and cannot wrap into the range:
        // for UCI_Elo 2800 passes and 2801 does not.
        if (!*text || *end || errno == ERANGE || v < o.min || v > o.max) {
            std::snprintf(error, n, "%s must be a whole number from %d to %d, not \"%s\"; unchanged", o.name, o.min,
                          o.max, text);
            return false;
        }
        values[option] = static_cast<int32_t>(v);
        return true;
    }
    }
    return false;
}

void print_uci_options(int (*print)(const char* format, ...))
{
    ensure_defaults();
    for (int i = 0; i < OPTION_COUNT; i++) {
        const option_t& o = option_table[i];
        if (!(o.protocols & IN_UCI))
            continue;
        // UCI gets the table's default rather than the current value, so the listing stays the
        // same after options have been set.
        if (o.kind == OPTION_BUTTON)
            print("option name %s type button\n", o.name);
        else if (o.kind == OPTION_CHECK)
            print("option name %s type check default %s\n", o.name, o.default_value ? "true" : "false");
        else
            print("option name %s type spin default %d min %d max %d\n", o.name, o.default_value, o.min, o.max);
    }
}

void print_xboard_options(int (*print)(const char* format, ...))
{
    // The current values are printed below, so they must be filled in even if no option has been
    // read or set yet.
    ensure_defaults();
    for (int i = 0; i < OPTION_COUNT; i++) {
        const option_t& o = option_table[i];
        if (!(o.protocols & IN_XBOARD))
            continue;
        // The current value: XBoard shows it in the dialog of a restarted session too.
        if (o.kind == OPTION_BUTTON)
            print("feature option=\"%s -button\"\n", o.name);
        else if (o.kind == OPTION_CHECK)
            print("feature option=\"%s -check %d\"\n", o.name, values[i]);
        else
            print("feature option=\"%s -spin %d %d %d\"\n", o.name, values[i], o.min, o.max);
    }
}
