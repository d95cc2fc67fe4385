// The position record, the piece types and the process-wide piece tables.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "bitboard.h"
#include "square.h"

enum colour_e { white = 0, black = 1 };

// Piece types, shared by both colours. Type 0 always moves towards rank 8 and
// type 6 always towards rank 1; types 5 and 11 are royal.
enum piece_type_e {
    PAWN = 0,
    KNIGHT = 1,
    BISHOP = 2,
    ROOK = 3,
    QUEEN = 4,
    KING = 5,
    HOPLITE = 6,
    LIEUTENANT = 7,
    CAPTAIN = 8,
    GENERAL = 9,
    WARLORD = 10,  // the Hawk in Seirawan chess
    SKING = 11,    // the Spartan king: royal, never castles
    ROOK_KNIGHT = 12,  // the Elephant in Seirawan chess
    PIECE_TYPES = 13,
};

// The piece sets of a position: all that the attack tests read, and all that the exchange
// evaluator changes on its own copy.
struct board_sets_t {
    bitboard_t piece_bb[PIECE_TYPES];  // squares holding a piece of type t, either colour
    bitboard_t colour_bb[2];           // white pieces, black pieces
    bitboard_t occupied;
};

struct board_t : board_sets_t {
    bitboard_t unmoved;                // pieces not moved since set-up: castling and gating rights
    uint8_t piece_on[64];              // type on the square; meaningless where empty
    uint64_t hash_key;
    int32_t side_to_move;
    uint8_t ep_square;         // square passed over by the last double step; 0 = none
    uint8_t ep_victim_square;  // square of the pawn that may be taken en passant
    uint8_t fifty_counter;     // plies since the last irreversible move
    uint8_t in_check;          // the side to move is in check
    uint16_t holdings[2];      // bit t: a piece of type t waits in reserve
};

// Process-wide piece tables installed by a variant set-up.
extern char white_piece_letters[PIECE_TYPES + 1];
extern char black_piece_letters[PIECE_TYPES + 1];
extern char notation_letters[PIECE_TYPES + 1];
extern const char* piece_names[PIECE_TYPES];
extern uint16_t promotion_types[2];

// A set of piece types as a mask: bit t stands for type t (promotion choices, holdings).
inline constexpr unsigned type_set(std::initializer_list<piece_type_e> types)
{
    unsigned set = 0;
    for (piece_type_e t : types)
        set |= 1u << t;
    return set;
}

// Adds a piece of the given type and colour on s to the bitboards, or removes it (piece_on
// and the key are the caller's business).
inline void toggle_piece(board_sets_t* b, int type, int colour, int s)
{
    const bitboard_t bit = square_bit[s];
    b->colour_bb[colour] ^= bit;
    b->occupied ^= bit;
    b->piece_bb[type] ^= bit;
}

// The pieces that make the knight's leap: the knight, the Warlord (Hawk) and the R+N (Elephant).
inline bitboard_t knight_leapers(const board_sets_t* b)
{
    return b->piece_bb[KNIGHT] | b->piece_bb[WARLORD] | b->piece_bb[ROOK_KNIGHT];
}

inline bitboard_t royal_pieces(const board_t* b, int side)
{
    return (b->piece_bb[KING] | b->piece_bb[SKING]) & b->colour_bb[side];
}
// The squares of the officers of both colours: every piece but pawns, hoplites and royals.
inline bitboard_t officer_squares(const board_t* b)
{
    return b->occupied & ~(b->piece_bb[PAWN] | b->piece_bb[HOPLITE] | b->piece_bb[KING] | b->piece_bb[SKING]);
}
inline bitboard_t orthogonal_sliders(const board_sets_t* b)
{
    return b->piece_bb[QUEEN] | b->piece_bb[ROOK] | b->piece_bb[GENERAL] | b->piece_bb[ROOK_KNIGHT];
}
inline bitboard_t diagonal_sliders(const board_sets_t* b)
{
    return b->piece_bb[WARLORD] | b->piece_bb[QUEEN] | b->piece_bb[BISHOP];
}

// Union of the attacks of the given enemy pieces with occupancy occ.
inline bitboard_t attacks_of(const board_t* b, bitboard_t pieces, bitboard_t occ)
{
    bitboard_t set = 0;
    while (pieces) {
        int s = pop_lowest(pieces);
        set |= piece_attacks(b->piece_on[s], s, occ);
    }
    return set;
}

// Whether square k is attacked by the pieces in enemy with occupancy occ.
inline bool square_attacked(const board_t* b, int k, bitboard_t enemy, bitboard_t occ)
{
    enemy &= attacker_reach[k];
    if (!enemy)
        return false;
    if (enemy & knight_leapers(b) & knight_attacks[k])
        return true;
    if (enemy & (b->piece_bb[KING] | b->piece_bb[SKING]) & king_attacks[k])
        return true;
    if (enemy & b->piece_bb[LIEUTENANT] & lieutenant_moves[k])
        return true;
    if (enemy & b->piece_bb[GENERAL] & ferz_steps[k])
        return true;
    if (enemy & b->piece_bb[CAPTAIN] & captain_moves[k])
        return true;
    if (enemy & b->piece_bb[PAWN] & pawn_attackers[k])
        return true;
    if (enemy & b->piece_bb[HOPLITE] & hoplite_attackers[k])
        return true;
    bitboard_t orth = enemy & orthogonal_sliders(b), diag = enemy & diagonal_sliders(b);
    if (!(orth | diag))
        return false;
    if (orth & rook_attacks(k, occ))
        return true;
    return (diag & bishop_attacks(k, occ)) != 0;
}

// A side is in check when all of its royal pieces are attacked (one royal: when it is
// attacked; none: never).
inline bool side_in_check(const board_t* b, int side)
{
    bitboard_t royals = royal_pieces(b, side);
    if (!royals)
        return false;
    bitboard_t enemy = b->colour_bb[1 - side];
    int k = lowest_square(royals);
    if (!square_attacked(b, k, enemy, b->occupied))
        return false;
    bitboard_t rest = royals & (royals - 1);
    if (!rest)
        return true;
    bitboard_t reach = 0;
    for (bitboard_t r = rest; r;)
        reach |= attacker_reach[pop_lowest(r)];
    return (rest & ~attacks_of(b, enemy & reach, b->occupied)) == 0;
}

// Zeroes every field of the position.
void board_clear(board_t* b);

// Key of the position computed from scratch (pieces, side; holdings left since set-up
// are tracked incrementally and cannot be recomputed here).
uint64_t board_piece_key(const board_t* b);

// Debugging print of the position on standard output.
void board_print(const board_t* b);

// Resets letters, names and promotion sets to the start-up defaults.
void reset_piece_tables();
