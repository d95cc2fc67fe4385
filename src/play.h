// The thinking driver: iterative deepening with its thinking output, pondering,
// analysis, principal-variation printing and the bench command.
#pragma once

#include <cstdint>

#include "threads.h"

struct game_t;

// The root had no legal move and the side to move was in check.
extern bool side_mated;
// The result of the current position is forced (one legal move, or a mate found).
extern bool analysis_done;

// Chooses and (unless analysing) plays the engine's move. Returns false without
// playing when the game is over: fifty-move rule, repetition, or no legal move.
bool think(game_t* game, int depth_limit);

// A helper thread's search of the record's root, iterations from first_depth on: it fills
// the shared table, keeps its last completed iteration in *result, and ends when the
// record's search_aborted is set (or at depth 60).
void helper_think(game_t* record, int first_depth, iteration_result_t* result);

// Thinks on the opponent's time after the expected reply; the board is the same after.
bool ponder_driver(game_t* game);

// Analyses the current position until analysis mode ends.
bool analyse_driver(game_t* game);

// Writes the root principal variation in short form with move numbers.
void print_pv_line(game_t* game);

// Searches a fixed set of positions to a fixed depth with that many threads and prints the
// nodes of all threads (with one thread, the node signature of the search).
int bench_command(int depth, int threads = 1);
