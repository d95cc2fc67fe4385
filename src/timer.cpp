#include "timer.h"

#include <cstdio>
#include <cstring>

#include "game.h"
#include "platform.h"

namespace {
uint64_t clock_origin = 0;  // 0 = none
}  // namespace

void set_clock_origin(uint64_t us) { clock_origin = us; }

void start_move_clock(game_t* game)
{
    uint64_t now = now_us();
    game->think_start = clock_origin && clock_origin <= now ? clock_origin : now;
    clock_origin = 0;
}

int32_t elapsed_ms(const game_t* game) { return static_cast<int32_t>((now_us() - game->think_start) / 1000); }

int32_t move_budget(const game_t* game)
{
    if (game->infinite_search)
        return input_waiting() ? 0 : INT32_MAX;
    if (game->fixed_move_time)
        return game->fixed_move_time;
    if (!game->time_up_check)
        return INT32_MAX;
    int side = game->clock_side & 1;
    int32_t t = game->time_left[side], inc = game->increment[side];
    int32_t budget;
    int32_t n = game->moves_to_go;
    if (n == 0 && game->think_start_ply >= 20) {
        budget = t / 20;  // sudden death or increment, past the opening
    } else {
        if (n == 0)
            n = game->think_start_ply + 15;  // the first 20 plies divide by 15 up to 34
        if (n < 0) {
            budget = t / 10;
        } else {
            budget = t / n;
            if (n <= 4)
                budget = static_cast<int32_t>(budget * 0.95);
        }
    }
    if (inc / 2 < t)
        budget += inc / 2;
    if (static_cast<int64_t>(budget) + game->extra_time < t)
        budget += game->extra_time;
    if (5ll * inc > t)
        budget = static_cast<int32_t>((3ll * inc) / 4);
    return budget;
}

void set_fixed_time(game_t* game, int32_t ms)
{
    game->fixed_move_time = ms;
    game->time_up_check = fixed_time_up;
}

void set_clock_time(game_t* game)
{
    game->fixed_move_time = 0;
    game->time_up_check = clock_time_up;
}

void set_infinite_time(game_t* game) { game->time_up_check = input_time_up; }

int fixed_time_up(game_t* game) { return elapsed_ms(game) >= game->fixed_move_time; }

int clock_time_up(game_t* game) { return elapsed_ms(game) >= move_budget(game); }

int input_time_up(game_t*) { return input_waiting() ? 1 : 0; }

namespace {

// Milliseconds as a clock field holds them.
int32_t clamp_ms(int64_t ms)
{
    return static_cast<int32_t>(ms > INT32_MAX ? INT32_MAX : ms < -INT32_MAX ? -INT32_MAX : ms);
}

}  // namespace

void apply_time_command(game_t* game, int centiseconds, int64_t st_ms)
{
    int64_t ms = static_cast<int64_t>(centiseconds) * 10;
    if (ms > 200)
        ms -= 200;
    else if (ms > 100)
        ms -= 100;
    game->time_left[0] = game->time_left[1] = clamp_ms(ms);
    if (st_ms > 0) {
        // Under "st" the interface reports the time left for this move: keep the fixed
        // time per move, never beyond what the clock shows.
        int64_t fixed = st_ms < ms ? st_ms : (ms > 0 ? ms : 1);
        set_fixed_time(game, clamp_ms(fixed));
        return;
    }
    set_clock_time(game);
}

bool apply_level_command(game_t* game, const char* args)
{
    int moves = 0, minutes = 0, seconds = 0, inc = 0;
    if (std::strchr(args, ':')) {
        if (std::sscanf(args, "%d %d:%d %d", &moves, &minutes, &seconds, &inc) < 3)
            return false;
    } else if (std::sscanf(args, "%d %d %d", &moves, &minutes, &inc) < 2) {
        return false;
    }
    int64_t base = (static_cast<int64_t>(minutes) * 60 + seconds) * 1000;
    if (inc == 0 && base > 200)
        base -= 200;
    game->time_left[0] = game->time_left[1] = clamp_ms(base);
    game->increment[0] = game->increment[1] = clamp_ms(static_cast<int64_t>(inc) * 1000);
    game->moves_per_control = game->moves_to_go = moves;
    set_clock_time(game);
    return true;
}
