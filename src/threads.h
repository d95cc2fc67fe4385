// Helper threads of the parallel search. With more than one core each helper has a search
// record of its own and, while the main thread thinks, ponders or analyses, searches the
// same root; the threads meet only in the shared transposition table.
#pragma once

#include <cstdint>

#include "move.h"

struct game_t;

// The last iteration a search completed.
struct iteration_result_t {
    int depth;     // the reported depth; 0 = none completed
    move_t move;   // the best move
    move_t reply;  // the expected reply, 0 = none
    int score;
};

inline constexpr int MAX_CORES = 64;

// Sets the number of searching threads, the main thread included. Values outside 1 to
// MAX_CORES change nothing and give false. Outside a search the helpers are started or
// ended at once; a count set during a search takes effect when that search has ended.
bool threads_set_cores(int cores);
// The count asked for last (in force from the next search).
int threads_cores();

// Main thread, at the start of its iterations: copies the game's root into every helper's
// record and lets the helpers search it.
void threads_start_search(const game_t* game);
// Main thread, when its search has ended: stops the helpers and waits until every one has
// left its search. Nothing when no search was started.
void threads_stop_search();
// After threads_stop_search: the result of the helper that completed the deepest
// iteration (the first such helper on a tie), when that is deeper than depth; else null.
const iteration_result_t* threads_deeper_result(int depth);
// Nodes the helpers visited in the last search, valid after threads_stop_search.
uint64_t threads_helper_nodes();

// Stops and ends every helper (at the end of the program).
void threads_end();
