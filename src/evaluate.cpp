// Placeholder until the evaluation lands.
#include "evaluate.h"
#include "game.h"
const int32_t piece_value[PIECE_TYPES] = {100, 300, 350, 500, 950, 475, 100, 300, 300, 725, 825, 475, 900};
const int32_t mobility_weight[PIECE_TYPES] = {8, 12, 12, 12, 2, 4, 8, 8, 8, 4, 4, 4, 4};
const int8_t centre_bonus[64] = {};
int16_t king_danger[65];
int32_t piece_weight[PIECE_TYPES];
int32_t relative_square[2][64];
int32_t square_rank[64];
int32_t centre_distance[64];
int8_t piece_square[PIECE_TYPES][64];
void eval_init() {}
int16_t evaluate(const game_t*, int) { return 0; }
int16_t king_danger_score(const game_t*, int, int, const bitboard_t[2][PIECE_TYPES]) { return 0; }
