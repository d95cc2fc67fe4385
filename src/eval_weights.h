// The evaluation's weights: one flat table of numbers per variant, laid out by the slots
// below. The engine compiles the tuned table (eval_weights.cpp, written by the tuner); the
// hand-set table is the starting point the tuner improves on and what the evaluation tests
// check their worked values against.
#pragma once

#include <array>
#include <cstdint>

#include "board.h"

namespace weight_slot {
inline constexpr int VALUE = 0;                          // [type] material, centipawns
inline constexpr int RESERVE = VALUE + PIECE_TYPES;      // [type] a piece in reserve, before the gating share
inline constexpr int MOBILITY = RESERVE + PIECE_TYPES;   // [type] eighths of a centipawn per attacked square
inline constexpr int PST = MOBILITY + PIECE_TYPES;       // [type][square] White's view; Black's mirrors the rank
inline constexpr int PASSED = PST + PIECE_TYPES * 64;    // [side][rank] passed pawn-type piece by rank from its side
inline constexpr int DOUBLED = PASSED + 16;              // [side] a pawn-type piece with one of its own ahead
inline constexpr int ISOLATED = DOUBLED + 2;             // [side] a pawn-type piece with none of its own beside
inline constexpr int OPEN_FILE = ISOLATED + 2;           // a rook-moving piece on a file without pawns
inline constexpr int BISHOP_PAIR = OPEN_FILE + 1;        // two bishops or more
inline constexpr int HOPLITE_STRUCTURE = BISHOP_PAIR + 1;  // 1: the Hoplites' chain and passer terms are on
// The ending's side of the tapered terms. PST and PASSED above hold their value with all the
// officers on the board, the slots below their value with none; in between the evaluation
// blends the two by the officers left (see `PHASE_FULL`). VALUE holds at every phase: the
// ending adds VALUE_ENDING to it.
inline constexpr int VALUE_ENDING = HOPLITE_STRUCTURE + 1;    // [type] added to VALUE as officers go
inline constexpr int PST_ENDING = VALUE_ENDING + PIECE_TYPES;  // [type][square] as PST, with no officers
inline constexpr int PASSED_ENDING = PST_ENDING + PIECE_TYPES * 64;  // [side][rank] as PASSED, with no officers
// A passed pawn-type piece's distance from the nearest royal piece of its own side and of the
// enemy's to the square ahead of it, times its rank less one (the ranks from its side, 0 to 7).
inline constexpr int PASSER_OWN_KING = PASSED_ENDING + 16;
inline constexpr int PASSER_ENEMY_KING = PASSER_OWN_KING + 1;
// The kings' safety (the danger of each king, both sides' difference) in 64ths: 64 counts it
// as computed.
inline constexpr int KING_SAFETY = PASSER_ENEMY_KING + 1;
// [type] an enemy officer of the type that a pawn-type piece attacks.
inline constexpr int PAWN_THREAT = KING_SAFETY + 1;
// A rook-moving piece on a file without its own pawn-type pieces but with an enemy one.
inline constexpr int HALF_OPEN_FILE = PAWN_THREAT + PIECE_TYPES;
// The side to move's bonus.
inline constexpr int TEMPO = HALF_OPEN_FILE + 1;
// Attacks on a royal piece's zone (its ring and the three squares two ahead), tapered by the
// opening's share: [type] each zone square an enemy officer of the type attacks; PRESSURE the
// zone squares attacked times the attacking types; OPEN the files at and beside the royal piece
// without its own pawn-type pieces. Counted against the royal piece's side.
inline constexpr int KING_ATTACK = TEMPO + 1;
inline constexpr int KING_PRESSURE = KING_ATTACK + PIECE_TYPES;
inline constexpr int KING_OPEN = KING_PRESSURE + 1;
// [type] the squares from which an enemy officer of the type that can reach them would attack
// a royal piece, that no piece of the royal side attacks and no enemy piece stands on: the safe
// checks, tapered by the opening's share and counted against the royal piece's side.
inline constexpr int KING_CHECK = KING_OPEN + 1;
// [type] an officer of the type attacked by an enemy officer of lower value (the pawns' attacks
// are PAWN_THREAT's), counted against its side.
inline constexpr int THREAT_BY_LESSER = KING_CHECK + PIECE_TYPES;
// [type] a piece of the type, royal pieces aside, that the enemy attacks and none of its own
// side defends, counted against its side.
inline constexpr int HANGING = THREAT_BY_LESSER + PIECE_TYPES;
// [side] pawn-type pieces that one of their own defends; that have one of their own beside them.
inline constexpr int PAWN_SUPPORTED = HANGING + PIECE_TYPES;
inline constexpr int PAWN_PHALANX = PAWN_SUPPORTED + 2;
// [side] a passed pawn-type piece whose square ahead holds a piece, or is empty and attacked by
// the enemy, times its rank less one; tapered by the ending's share.
inline constexpr int PASSER_BLOCKED = PAWN_PHALANX + 2;
inline constexpr int PASSER_UNSAFE = PASSER_BLOCKED + 2;
inline constexpr int COUNT = PASSER_UNSAFE + 2;

inline constexpr int pst(int type, int square) { return PST + 64 * type + square; }
inline constexpr int pst_ending(int type, int square) { return PST_ENDING + 64 * type + square; }
// Side 0: the type-0 pawns (White's); side 1: the type-6 ones (Black's).
inline constexpr int passed(int side, int rank) { return PASSED + 8 * side + rank; }
inline constexpr int passed_ending(int side, int rank) { return PASSED_ENDING + 8 * side + rank; }

// Whether a slot's weight counts by the opening's share of the phase (PST, PASSED, the attacks on
// the royal pieces), by the ending's (the groups of the ending, the passers' kings and squares
// ahead), or whole.
inline constexpr bool opening_tapered(int slot)
{
    return (slot >= PST && slot < DOUBLED) || (slot >= KING_ATTACK && slot < THREAT_BY_LESSER);
}
inline constexpr bool ending_tapered(int slot)
{
    return (slot >= VALUE_ENDING && slot < KING_SAFETY) || (slot >= PASSER_BLOCKED && slot < COUNT);
}
}  // namespace weight_slot

using eval_weights_t = std::array<int32_t, weight_slot::COUNT>;

// Index by the variant's place in variant_records: normal, spartan, seirawan, berolina.
inline constexpr int EVAL_VARIANTS = 4;
extern const eval_weights_t tuned_weights[EVAL_VARIANTS];
extern const eval_weights_t hand_set_weights[EVAL_VARIANTS];
