// Static evaluation and the tables it reads.
#pragma once

#include <cstdint>

#include "bitboard.h"
#include "board.h"
#include "eval_weights.h"

struct game_t;

// Exchange values of the pieces, the same in every variant: move ordering and the exchange
// evaluator use them, and the hand-set weights start from them.
extern const int32_t piece_value[PIECE_TYPES];
extern const int8_t centre_bonus[64];

// Tables derived by eval_init from the attack tables and the weights.
extern int16_t king_danger[65];
extern int32_t piece_weight[PIECE_TYPES];
extern int32_t relative_square[2][64];
extern int32_t square_rank[64];
extern int32_t centre_distance[64];
extern int16_t piece_square[PIECE_TYPES][64];
// The phase with every officer of normal chess on the board (the tapered terms' opening).
extern int32_t phase_full;

// Rebuilds the derived tables from the weights (which must outlive their use); the attack
// tables must be current. A variant's set-up installs its tuned weights.
void eval_init(const eval_weights_t& weights = tuned_weights[0]);

// Score of the position in centipawns from the point of view of side.
int16_t evaluate(const game_t* game, int side);

// Past this many reversible plies the score shrinks towards the fifty-move draw.
inline constexpr int EVAL_FIFTY_FADE_FROM = 80;

// What each weight contributes to one evaluation, White's point of view. The score is
//   sum of coef[slot] * weight[slot] over the slots that are not tapered, outside MOBILITY
//   and RESERVE
//   + (opening * phase + ending * (phase_full - phase)) / phase_full, truncated, where
//     opening and ending are the sums of coef[slot] * weight[slot] over the slots tapered
//     by the opening's and by the ending's share (eval_weights.h)
//   + king_safety * weight[KING_SAFETY] / 64, truncated
//   + (sum of coef[slot] * weight[slot] over the MOBILITY slots) / 8, truncated
//   + for each piece of type t of colour c in reserve (reserve_share[c][t] >= 0):
//       +/- weight[RESERVE + t] * reserve_share[c][t] / 8, truncated, + for White
//   + fixed
// when linear is set. The terms that do not depend on the weights (king safety, material
// balance, the Hoplites' structure, the kings' centralisation) are in fixed, as computed.
// linear is cleared where the total is scaled or replaced (bare material, a lone king,
// the fifty-move rule), which no sum of the weights describes.
struct eval_trace_t {
    int16_t coef[weight_slot::COUNT];
    int8_t reserve_share[2][PIECE_TYPES];  // eighths of the value that count; -1: not held
    int32_t fixed;
    int16_t phase;        // 0 (no officers) to phase_full
    int32_t king_safety;  // the kings' safety as computed, before its weight
    bool linear;
};

// evaluate's score from White's point of view, with its trace.
int16_t evaluate_traced(const game_t* game, eval_trace_t* trace);

// Danger to a king of colour side standing (or imagined) on k, from the attack sets
// collected by evaluate: a value of king_danger (0 or negative).
int16_t king_danger_score(const game_t* game, int k, int side, const bitboard_t attack_sets[2][PIECE_TYPES]);
