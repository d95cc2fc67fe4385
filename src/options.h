// The engine's options, one table for both protocols: UCI lists them after "uci", XBoard
// as "feature option=" lines, and both set them by name with the same checks.
#pragma once

#include <cstddef>
#include <cstdint>

enum option_kind_e { OPTION_CHECK, OPTION_SPIN, OPTION_BUTTON };

enum option_e {
    OPTION_LIMIT_STRENGTH,  // play at the level of UCI_Elo
    OPTION_ELO,
    OPTION_MULTIPV,         // lines shown (and searched exactly) per iteration
    OPTION_MOVE_OVERHEAD,   // ms the interface takes per move, held back on the clock
    OPTION_SHOW_WDL,        // UCI: win/draw/loss figures beside the score
    OPTION_PONDER,          // XBoard: pondering for interfaces that send no hard/easy
    OPTION_CLEAR_HASH,
    OPTION_COUNT
};

// Which protocol lists an option (the UCI front end lists its own Hash, Threads, Ponder and
// UCI_Variant; XBoard has commands of its own for the table size and the cores).
enum option_protocols_e : uint8_t { IN_UCI = 1, IN_XBOARD = 2, IN_BOTH = 3 };

struct option_t {
    const char* name;
    option_kind_e kind;
    int32_t min, default_value, max;
    option_protocols_e protocols;
};

extern const option_t option_table[OPTION_COUNT];

// The Elo range of the strength limit.
inline constexpr int32_t ELO_MIN = 600;
inline constexpr int32_t ELO_MAX = 2800;
// The most lines a think reports.
inline constexpr int32_t MAX_MULTIPV = 256;

int32_t option_value(option_e option);

// Every option back to its default.
void options_reset();

// The option of that name (letter case and blank runs as written by the interface are
// ignored) listed in the protocol; -1 when there is none.
int find_option(const char* name, option_protocols_e protocol);

// Sets an option from the text of its value: a check takes true/false or 1/0, a spin a
// decimal integer in its range, a button no value. A value that does not fit changes
// nothing and writes the reason into error (n bytes). True when the value was taken.
bool set_option(option_e option, const char* value, char* error, size_t n);

// The option lines of each protocol for the options of the table, printed with print.
void print_uci_options(int (*print)(const char* format, ...));
void print_xboard_options(int (*print)(const char* format, ...));
