// The alpha-beta search, the quiescence search, move ordering and the search state they share.
#pragma once

#include <cstdint>

#include "game.h"
#include "move.h"
#include "movegen.h"

inline constexpr int MATE = 16000;
inline constexpr int MATE_RANGE = 15000;
inline constexpr int BEST_NONE = -32000;
inline constexpr int MATE_KILLER_THRESHOLD = 14999;

// The deepest iteration a think runs (the per-ply tables leave room for extensions).
inline constexpr int MAX_SEARCH_DEPTH = 60;
static_assert(MAX_SEARCH_DEPTH < MAX_PLY);

// Ordering scores at or below this are quiet moves and captures that do not win material;
// above it come the hash move, mate killers, promotions, winning captures, killers and
// pawn pushes with a free path. Pruning, reductions and quiescence rely on the split.
inline constexpr int QUIET_ORDER_MAX = 999;

inline constexpr bool is_mate_score(int s) { return s > MATE_RANGE || s < -MATE_RANGE; }

// Nodes between two polls of the interface's input and of the clock: a few milliseconds,
// so that a move stops close to its budget and a line is read soon after it arrives.
inline constexpr uint64_t POLL_INTERVAL = 4096;

// True when the search must stop (node limit reached, a line of the interface or the time
// check says so; the two are asked every POLL_INTERVAL nodes, on the main thread's record
// only).
bool search_should_stop(game_t* game);

// Starts row `row` of the principal-variation table as an empty line.
void open_row(game_t* game, int row, int qplies);

// Row `row` becomes m followed by the line of row + 1.
void take_child_line(game_t* game, int row, move_t m);

// Ordering scores of every move of the list.
void score_moves(game_t* game, movelist_t* list, move_t hash_move, int ply);

// Takes the best-scored move not yet taken (ties in list order); 0 when none is left.
move_t pick_next_move(movelist_t* list);

// History entries stay within +-HISTORY_LIMIT; a plain quiet move's ordering score takes its
// summed histories divided by QUIET_HISTORY_SCALE (at most three tables: within +-768).
inline constexpr int HISTORY_LIMIT = 16384;
inline constexpr int QUIET_HISTORY_SCALE = 64;

// The piece slot of a move's mover in the history tables.
inline int piece_slot(move_t m)
{
    unsigned mover = lift_record(m, 0);
    return record_colour(mover) * PIECE_TYPES + record_type(mover);
}

// A quiet move's main history plus its continuation histories one and two plies back.
int quiet_history(game_t* game, move_t m);
// A capture's history by piece, destination and the type taken.
int capture_history_of(const game_t* game, move_t m);
// The counter move of the move that led to the current position (0 when none).
move_t counter_move_of(const game_t* game);

// Moves the quiet move's main and continuation entries by delta (bonus or malus, the entry
// saturating towards the limit); captures, promotions and evasions have no quiet history.
void update_history(game_t* game, move_t m, int delta);
void update_capture_history(game_t* game, move_t m, int delta);
// The quiet move m becomes the counter move of the move before it.
void store_counter_move(game_t* game, move_t m);
void store_killers(game_t* game, move_t m, int ply, int score);

// The reduction of the move_number-th move at depth, in 1/1024 ply, from the logarithmic table.
int late_move_reduction(int depth, int move_number);

int quiescence(game_t* game, int alpha, int beta, int qdepth, int ply);
int alpha_beta(game_t* game, int alpha, int beta, int depth, int ply);

// Fifty-move rule (102 plies), bare kings, a single minor piece, third occurrence.
bool is_draw(game_t* game);

// How many earlier positions of the history have the current key (pieces, holdings, side
// to move). The search's quick test.
int count_repetitions(const game_t* game);

// How many earlier positions of the history are the current position in full: the same
// key, the same castling and gating rights in force and the same legal en-passant capture
// (or none). The test for claiming a repetition.
int count_position_repetitions(const game_t* game);

// Passes the move to the opponent; taken back with unmake_move.
void make_null_move(game_t* game);
