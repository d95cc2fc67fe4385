/*
 * Holds the process-wide piece letters, names and promotion sets, and provides the clearing,
 * hashing and printing of a position. The piece tables start with defaults that a variant set-up
 * may replace and reset_piece_tables restores. The functions on a position keep no state of their
 * own: they work from the bitboards and from piece_on, which must agree on every occupied square.
 */
#include "board.h"

#include <cstdio>
#include <cstring>

#include "hashkey.h"

char white_piece_letters[PIECE_TYPES + 1] = "PNBRQKHLCGWKM";
char black_piece_letters[PIECE_TYPES + 1] = "pnbrqkhlcgwkm";
// Both pawn types, 0 and 6, have a blank here.
char notation_letters[PIECE_TYPES + 1] = " NBRQK LCGWKM";
const char* piece_names[PIECE_TYPES] = {"Pawn",    "Knight",   "Bishop",  "Rook",    "Queen",
                                        "King",    "Hoplite",  "Lieutenant", "Captain", "General",
                                        "Warlord", "King",     "R+N"};

namespace {

// Start-up promotion choices: the orthodox pieces for White, the Spartan officers for Black.
constexpr uint16_t DEFAULT_PROMOTIONS[2] = {type_set({KNIGHT, BISHOP, ROOK, QUEEN}),
                                            type_set({LIEUTENANT, CAPTAIN, GENERAL, WARLORD, SKING})};
// Pins the masks to the type numbers: types 1 to 4 give 0x1e, types 7 to 11 give 0xf80.
// Renumbering the piece types stops the build here.
static_assert(DEFAULT_PROMOTIONS[white] == 0x1e && DEFAULT_PROMOTIONS[black] == 0xf80);

}  // namespace

uint16_t promotion_types[2] = {DEFAULT_PROMOTIONS[white], DEFAULT_PROMOTIONS[black]};

void reset_piece_tables()
{
    // The length takes in the terminating zero, so the arrays remain valid strings.
    std::memcpy(white_piece_letters, "PNBRQKHLCGWKM", PIECE_TYPES + 1);
    std::memcpy(black_piece_letters, "pnbrqkhlcgwkm", PIECE_TYPES + 1);
    std::memcpy(notation_letters, " NBRQK LCGWKM", PIECE_TYPES + 1);
    static const char* const defaults[PIECE_TYPES] = {"Pawn", "Knight", "Bishop", "Rook", "Queen",
                                                      "King", "Hoplite", "Lieutenant", "Captain",
                                                      "General", "Warlord", "King", "R+N"};
    for (int t = 0; t < PIECE_TYPES; t++)
        piece_names[t] = defaults[t];
    promotion_types[white] = DEFAULT_PROMOTIONS[white];
    promotion_types[black] = DEFAULT_PROMOTIONS[black];
}

// All zero means an empty board with White to move and no en passant square. piece_on then reads
// as PAWN everywhere, so test occupied before using it.
void board_clear(board_t* b) { std::memset(b, 0, sizeof *b); }

uint64_t board_piece_key(const board_t* b)
{
    uint64_t key = 0;
    for (int c = 0; c < 2; c++)
        for (bitboard_t set = b->colour_bb[c]; set;) {
            int s = pop_lowest(set);
            // XOR makes the order of the squares irrelevant and lets a piece be removed by
            // applying its key again.
            key ^= piece_keys[b->piece_on[s]][c][s];
        }
    // Only Black to move changes the key, so an empty board with White to move has key 0. The en
    // passant square and the unmoved set do not enter it.
    if (b->side_to_move == black)
        key ^= side_key;
    return key;
}

namespace {

void print_row(bitboard_t set, int rank)
{
    for (int f = 0; f < 8; f++)
        std::putchar((set & square_bit[8 * rank + f]) ? '1' : '.');
}

}  // namespace

void board_print(const board_t* b)
{
    std::printf("%s to move\n", b->side_to_move == white ? "White" : "Black");
    std::printf("White pieces\tBlack pieces\tUnmoved pieces\tRoyal\t\tep\n");
    bitboard_t royal = b->piece_bb[KING] | b->piece_bb[SKING];
    // Square 0 stands for none, so it must not be shown as a1.
    bitboard_t ep = b->ep_square ? square_bit[b->ep_square] : 0;
    for (int rank = 7; rank >= 0; rank--) {
        const bitboard_t rows[5] = {b->colour_bb[white], b->colour_bb[black], b->unmoved, royal, ep};
        for (int i = 0; i < 5; i++) {
            if (i)
                std::putchar('\t');
            print_row(rows[i], rank);
        }
        std::putchar('\n');
    }
    // Half-open ranges of types, at most six boards side by side.
    static const int blocks[3][2] = {{0, 6}, {6, 12}, {12, 13}};
    for (const auto& block : blocks) {
        std::putchar('\n');
        for (int t = block[0]; t < block[1]; t++)
            std::printf("%-10s", piece_names[t]);
        std::putchar('\n');
        for (int rank = 7; rank >= 0; rank--) {
            for (int t = block[0]; t < block[1]; t++) {
                // Eight squares and two blanks match the ten-character name column above.
                print_row(b->piece_bb[t], rank);
                std::printf("  ");
            }
            std::putchar('\n');
        }
    }
    if (b->holdings[white] || b->holdings[black]) {
        std::putchar('[');
        for (int t = 0; t < PIECE_TYPES; t++)
            if (b->holdings[white] & (1u << t))
                std::putchar(white_piece_letters[t]);
        for (int t = 0; t < PIECE_TYPES; t++)
            if (b->holdings[black] & (1u << t))
                std::putchar(black_piece_letters[t]);
        std::printf("]\n");
    }
}
