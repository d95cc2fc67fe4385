// Zobrist keys of pieces on squares, of pieces that left the holdings, and of the side to move.
#pragma once

#include <cstdint>

extern uint64_t piece_keys[16][2][64];
extern uint64_t holdings_keys[2][16];
extern uint64_t side_key;

// Fills the key tables from a fixed seed, so keys are the same in every run.
void zobrist_init();
