// The thinking driver: iterative deepening with its thinking output, pondering,
// analysis and principal-variation printing.
#pragma once

#include <cstdint>

#include "game.h"
#include "move.h"
#include "threads.h"

struct game_t;

// The root had no legal move and the side to move was in check.
extern bool side_mated;

// Why the last think found the game over (it returned false), in the order the rules rank
// them: no legal move first, then the fifty-move rule, then the third occurrence.
enum game_end_e { GAME_NOT_OVER, GAME_CHECKMATE, GAME_STALEMATE, GAME_FIFTY_MOVES, GAME_REPETITION };
extern game_end_e game_end;
// The result of the current position is forced (one legal move, or a mate found).
extern bool analysis_done;

// Chooses and (unless analysing) plays the engine's move. Returns false without
// playing when the game is over (game_end tells why): no legal move, the fifty-move rule,
// or the third occurrence of the position in full.
bool think(game_t* game, int depth_limit);

// A helper thread's search of the record's root, iterations from first_depth on: it fills
// the shared table, keeps its last completed iteration in *result, and ends when the
// record's search_aborted is set (or at MAX_SEARCH_DEPTH).
void helper_think(game_t* record, int first_depth, iteration_result_t* result);

// Thinks on the opponent's time after the expected reply. Returns true when the interface
// played that reply during the search (ponder_hit), which then went on as the engine's own
// think and played its move: the board holds both moves. Otherwise the board is the same
// after, and false.
bool ponder_driver(game_t* game);

// The reply the running ponder search assumes; 0 when none runs (or it has become a think).
move_t pondered_move();

// The interface has played the reply the ponder search assumes: the search goes on as the
// engine's own think, under the game's time control, its move clock started at start_us
// (a now_us reading). False, changing nothing, when no ponder search runs or the game has
// a node budget (which the pondering did not keep to).
bool ponder_hit(game_t* game, uint64_t start_us);

// Analyses the current position until analysis mode ends, or until the input hook, called
// between searches, reports a line that the command loop must serve.
bool analyse_driver(game_t* game);

// A report of the root line as last shown (score, a stamp such as its depth or time, and
// the line), so that a report that would repeat it can be left out.
struct shown_line_t {
    int score = 0, length = 0;  // length 0: nothing shown yet
    uint64_t stamp = 0;
    move_t line[MAX_PLY] = {};

    // Whether the game's root line with this score and stamp repeats the one shown; if not,
    // it becomes the one shown.
    bool repeated_by(const game_t* game, int new_score, uint64_t new_stamp);
};

// The move the transposition table keeps for the current position when it is legal there,
// else 0: the expected reply when the principal variation ends after the engine's move.
move_t table_move(game_t* game);

// Writes the root principal variation in short form with move numbers.
void print_pv_line(game_t* game);
