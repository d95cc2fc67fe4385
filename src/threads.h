// Helper threads of the parallel search. With more than one core each helper has a search
// record of its own and, while the main thread thinks, ponders or analyses, searches the
// same root; the threads meet only in the shared transposition table. The helpers diverge
// from the main thread and from each other by the iterations they skip (each its own
// pattern), and keep their own histories; they search on after a depth limit until the
// main thread ends. The main thread alone reads input, keeps the clock and prints.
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
// record and lets the helpers search it. depth_limit is the main thread's last iteration
// (as reported): a helper that completes it ends the search (threads_goal_reached), so that
// a search to a fixed depth ends with the first thread there.
void threads_start_search(const game_t* game, int depth_limit);
// Main thread, when its search has ended: stops the helpers and waits until every one has
// left its search. Nothing when no search was started.
void threads_stop_search();
// After threads_stop_search: the result the threads vote for, among the main thread's
// (*main, when it completed an iteration) and each helper's last completed iteration no
// deeper than depth_limit. Each result gives its move (score - lowest score + 14) x depth
// votes; the result of the move with most votes wins (the deeper on a tie), except that a
// proven win beats any vote and a shorter one beats a longer. Null when none completed.
const iteration_result_t* threads_vote(const iteration_result_t* main, int depth_limit);
// The vote itself among n results (at most MAX_CORES, each with a move): the winner, null
// when n is 0.
const iteration_result_t* threads_vote_among(const iteration_result_t* const results[], int n);
// Nodes the helpers visited in the last search, valid after threads_stop_search.
uint64_t threads_helper_nodes();
// The helpers' moves searched and nodes visited so far in the running search, as each last
// published them (every POLL_INTERVAL nodes, and when it leaves the search): what the main
// thread adds to its own counts for its output and its node limit.
uint64_t threads_moves_now();
// Main thread, at the start of every think (with helpers or without): the counts from 0.
void threads_clear_counts();
// Main thread, at its polls: its own moves searched so far, against which (with their own)
// the helpers test its node limit.
void threads_publish_main(uint64_t moves);
uint64_t threads_nodes_now();

// A helper has completed an iteration (its reported depth).
void threads_completed(int depth);
// A helper has completed the main thread's depth limit in the running search.
bool threads_goal_reached();

// A helper's poll, every POLL_INTERVAL nodes: publishes its counts, stops its search when the
// threads' moves have reached the main thread's node limit and, while the search is paused,
// waits until it resumes or is stopped.
void threads_poll(game_t* record);
// Main thread: holds the helpers' search (XBoard's "pause") or lets it go on.
void threads_pause(bool paused);
// Whether the helper running on this thread leaves out iteration d of its search (false
// on the main thread): each helper skips iterations in a pattern of its own, so that the
// threads are at different depths at any time.
bool threads_skips_iteration(int d);

// Stops and ends every helper (at the end of the program).
void threads_end();
