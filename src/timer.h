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

// Milliseconds the engine may spend on the current move.
int32_t move_budget(const game_t* game);

void set_fixed_time(game_t* game, int32_t ms);
void set_clock_time(game_t* game);
void set_infinite_time(game_t* game);

int fixed_time_up(game_t* game);
int clock_time_up(game_t* game);
int input_time_up(game_t* game);

// The interface's "time" command: the engine's clock in centiseconds, less a safety
// margin (200 ms, or 100 ms on a short clock). With st_ms > 0 (a fixed time per move is
// in force) the move keeps that fixed time, cut to the clock; otherwise clock mode.
void apply_time_command(game_t* game, int centiseconds, int64_t st_ms);

// The interface's "level MOVES MINUTES[:SECONDS] INCREMENT" (text after the word).
// Returns false, changing nothing, when the numbers cannot be read.
bool apply_level_command(game_t* game, const char* args);
