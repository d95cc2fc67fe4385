// The four variant set-ups and the registry of the variants the engine plays: every list of
// variants (the XBoard feature line and "variant" command, UCI_Variant, perft --variant, the
// tests, fuzz targets and benchmarks) is built from the one table variant_records.
#pragma once

#include <cstdint>

struct game_t;

// A variant set-up: creates a game record (still to be reset) and installs the
// process-wide tables of its variant.
typedef game_t* (*game_factory_t)();

game_t* new_chess_game();
game_t* new_seirawan_game();
game_t* new_berolina_game();
game_t* new_spartan_game();

// One variant the engine plays.
struct variant_record_t {
    const char* name;          // the XBoard protocol's name ("normal", "spartan", ...)
    const char* uci_name;      // the UCI_Variant name where it differs from name, else null
    const char* display_name;  // the game's own name ("Chess", "Spartan chess")
    game_factory_t set_up;
    bool announced;  // listed in the XBoard feature line and the reply to "variants"
    // A "variant" text that holds several names chooses the name of the lowest rank (the
    // order in which the names have always been tested).
    int match_rank;
};

inline constexpr int VARIANT_COUNT = 4;
// In the order of every list: normal, spartan, seirawan, berolina.
extern const variant_record_t variant_records[VARIANT_COUNT];

// The UCI_Variant name of a variant.
inline const char* variant_uci_name(const variant_record_t& v) { return v.uci_name ? v.uci_name : v.name; }

// The variant of that protocol name (exactly), or null.
const variant_record_t* variant_by_name(const char* name);

// Creates a game of the variant set_up makes, with a table of table_entries entries (or as
// many as memory allows: *full_table, when given, says whether it has them all), reset to
// the variant's start. Null when the game could not be made.
game_t* game_create(game_factory_t set_up, uint64_t table_entries, bool* full_table = nullptr);
