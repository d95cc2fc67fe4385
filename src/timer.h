// Clocks, the move budget and the three time checks.
#pragma once

#include <cstdint>

#include "platform.h"  // now_us(), the monotonic clock

struct game_t;

// The move clock starts now, or at the time given to set_clock_origin since the last start.
void start_move_clock(game_t* game);
// The interface's move was read at us (a now_us reading): the next start_move_clock starts
// the clock there, so the time taken to notice and read the move counts for the move.
void set_clock_origin(uint64_t us);
int32_t elapsed_ms(const game_t* game);

// The most any clock field takes from a command: about 11.5 days, so that sums of two
// fields never leave 32 bits.
inline constexpr int64_t MAX_CLOCK_MS = 1000000000;

// Milliseconds of the clock (time_left of clock_side) that no move may spend: for every engine
// move still to play in the period (in sudden death for a horizon of moves) the measured
// interface overhead with a margin, at least 50 ms (or a quarter of a move's time, when that is
// less), less what the increment gives back; and never less than 2% of the clock.
int64_t clock_reserve(const game_t* game);

// Milliseconds the engine may spend on the current move: in clock mode a share of the clock
// less its reserve, plus most of the increment, never more than the clock less the reserve.
int32_t move_budget(const game_t* game);

// Whether the think runs on the clock (not a fixed time per move, not an infinite search or
// pondering), whichever hook asks the clock: the UCI driver polls through its own.
bool on_the_clock(const game_t* game);

// The in-search stop on the clock (clock_time_up): milliseconds after which the think stops
// within a poll, wherever it is. A few times the move's budget, so that an unstable move can
// take more, never beyond the clock less its reserve, and, with moves to go, at most half of
// what the period has left but the last move's.
int32_t hard_time_limit(const game_t* game);

// What the completed iterations of a think say about its move, for the soft limit.
struct time_use_t {
    uint64_t best;        // best move of the last completed iteration (0: none yet)
    int32_t score;        // its score
    int32_t iterations;   // completed iterations
    int32_t stable;       // iterations in a row (after the first) that kept the best move
    int32_t instability;  // best-move changes, recent ones weighing most (hundredths)
    int32_t drop;         // centipawns the score fell in the last iteration (0 when it rose)
};

// A completed iteration's best move and score.
void note_iteration(time_use_t* use, uint64_t best, int score);

// Milliseconds of the move's time (elapsed and pondered) after which no further iteration
// starts: a share of the budget, more when the best move changed or the score fell, less when
// the best move has stayed for several iterations; never beyond the hard limit.
int32_t soft_time_limit(const game_t* game, const time_use_t* use);

// The time the think has used against its soft limit: since the move clock started, and the
// pondering before a ponder hit.
int32_t used_ms(const game_t* game);

// A ponder hit read at hit_us: the time pondered until then counts against the soft limit;
// the move clock (and so the hard limit) then starts at hit_us, where the engine's clock runs.
void count_pondering(game_t* game, uint64_t hit_us);

// Records the time of the move the engine has just chosen, for measuring the overhead.
void note_engine_move(game_t* game);

void set_fixed_time(game_t* game, int32_t ms);
void set_clock_time(game_t* game);
void set_infinite_time(game_t* game);

int fixed_time_up(game_t* game);
int clock_time_up(game_t* game);
// The check of an untimed search: a waiting line stops it, unless the search has an input
// hook, which judges every line.
int input_time_up(game_t* game);

// The interface's "time" command: the engine's clock in centiseconds, less a safety
// margin (200 ms, or 100 ms on a short clock). With st_ms > 0 (a fixed time per move is
// in force) the move keeps that fixed time, cut to the clock; otherwise clock mode. The
// report also measures the interface's overhead per move (interface_lag).
void apply_time_command(game_t* game, int64_t centiseconds, int64_t st_ms);

// The interface's "level MOVES BASE INCREMENT" (text after the word): BASE in minutes or
// MINUTES:SECONDS, the increment in seconds, both with decimals. Returns false, changing
// nothing, when a number cannot be read or is out of range.
bool apply_level_command(game_t* game, const char* args);
