// Square numbering and square names.
#pragma once

// a1 = 0, b1 = 1, ..., h1 = 7, a2 = 8, ..., h8 = 63.
enum square_e {
    A1, B1, C1, D1, E1, F1, G1, H1,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8,
};

inline constexpr int square_file(int s) { return s & 7; }
inline constexpr int square_rank_of(int s) { return s >> 3; }
inline constexpr int make_square(int file, int rank) { return file + 8 * rank; }

// Entry file + 8 * rank holds "a1" .. "h8"; 128 entries, unused ones are null.
extern char* square_names[128];

// Frees the table and fills files * ranks names (each a 10-byte heap string).
void init_square_names(int files, int ranks);

// The square that two characters name ("e4"), or -1 when they name none.
int parse_square(const char* text);

// Name of a board square, never null for 0..63 once the names are built.
inline const char* square_name(int s) { return square_names[s & 127] ? square_names[s & 127] : "??"; }
