// Clocks, the move budget and the three time checks.
#pragma once

#include <cstdint>

struct game_t;

// Microseconds of a steady clock (only differences are used).
uint64_t now_us();

void start_move_clock(game_t* game);
int32_t elapsed_ms(const game_t* game);

// Milliseconds the engine may spend on the current move.
int32_t move_budget(const game_t* game);

void set_fixed_time(game_t* game, int32_t ms);
void set_clock_time(game_t* game);
void set_infinite_time(game_t* game);

int fixed_time_up(game_t* game);
int clock_time_up(game_t* game);
int input_time_up(game_t* game);
