// The thinking driver: iterative deepening with its thinking output, pondering,
// analysis, principal-variation printing and the bench command.
#pragma once

#include <cstdint>

struct game_t;

// The root had no legal move and the side to move was in check.
extern bool side_mated;
// The result of the current position is forced (one legal move, or a mate found).
extern bool analysis_done;

// Chooses and (unless analysing) plays the engine's move. Returns false without
// playing when the game is over: fifty-move rule, repetition, or no legal move.
bool think(game_t* game, int depth_limit);

// Thinks on the opponent's time after the expected reply; the board is the same after.
bool ponder_driver(game_t* game);

// Analyses the current position until analysis mode ends.
bool analyse_driver(game_t* game);

// Writes the root principal variation in short form with move numbers.
void print_pv_line(game_t* game);

// The depth of a bench without one; each bench position has its own depth at it.
inline constexpr int BENCH_DEPTH = 6;

// Searches a fixed set of positions, each to its own depth moved by depth - BENCH_DEPTH,
// and prints the nodes of each, the node signature and the speed.
int bench_command(int depth);
