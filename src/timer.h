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

// Records the time of the move the engine has just chosen, for measuring the overhead.
void note_engine_move(game_t* game);

void set_fixed_time(game_t* game, int32_t ms);
void set_clock_time(game_t* game);
void set_infinite_time(game_t* game);

int fixed_time_up(game_t* game);
int clock_time_up(game_t* game);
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
