// Static evaluation and the tables it reads.
#pragma once

#include <cstdint>

#include "bitboard.h"
#include "board.h"

struct game_t;

// Fixed tables, the same in every variant.
extern const int32_t piece_value[PIECE_TYPES];
extern const int32_t mobility_weight[PIECE_TYPES];
extern const int8_t centre_bonus[64];

// Tables derived by eval_init from the attack tables and black_pawn_kind.
extern int16_t king_danger[65];
extern int32_t piece_weight[PIECE_TYPES];
extern int32_t relative_square[2][64];
extern int32_t square_rank[64];
extern int32_t centre_distance[64];
extern int8_t piece_square[PIECE_TYPES][64];

// Rebuilds the derived tables; the attack tables must be current.
void eval_init();

// Score of the position in centipawns from the point of view of side.
int16_t evaluate(const game_t* game, int side);

// Danger to a king of colour side standing (or imagined) on k, from the attack sets
// collected by evaluate: a value of king_danger (0 or negative).
int16_t king_danger_score(const game_t* game, int k, int side, const bitboard_t attack_sets[2][PIECE_TYPES]);
