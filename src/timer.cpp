#include "timer.h"

#include <cstdio>
#include <cstring>

#include "game.h"
#include "number.h"
#include "options.h"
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

namespace {

// Milliseconds held back per engine move still to play for what the engine cannot see on its
// own clock: the poll interval of the search, writing the move, the pipe and the interface.
// Until the overhead is measured this is a guess, so it takes at most a quarter of the time a
// move has (40 moves in 1 s leave 25 ms a move: 50 ms each would leave nothing to think with).
constexpr int64_t MOVE_RESERVE_MS = 50;
constexpr int64_t MOVE_RESERVE_SHARE = 4;
// At least this share of the clock is never spent (1/50 = 2%).
constexpr int64_t CLOCK_RESERVE_DIVISOR = 50;
// A clock without moves to go is spread over this many moves: each move takes a thirtieth of
// what is left, so time shrinks evenly instead of the first moves taking most of it.
constexpr int64_t SUDDEN_DEATH_DIVISOR = 30;
// The moves a clock without moves to go is kept in reserve for.
constexpr int64_t SUDDEN_DEATH_HORIZON = 60;
// With moves to go, a period is spread over two moves more, so the last moves of a period
// are not where the time saved piles up.
constexpr int64_t PERIOD_SPARE_MOVES = 2;
// One measurement of the interface's overhead counts up to this much.
constexpr int64_t LAG_SAMPLE_CAP_MS = 1000;

// The time use of a think on the clock, in one table. Shares and factors in percent.
struct time_use_numbers_t {
    int64_t hard_factor;          // the hard limit: this many hundredths of the budget
    int64_t soft_share;           // the soft limit: this share of the budget, before the factors
    int64_t change_weight;        // a best-move change adds this to the instability
    int64_t change_decay;         // each iteration keeps this share of the instability
    int64_t instability_cap;      // the instability adds at most this much time
    int64_t drop_weight;          // each centipawn of a score drop adds this much time
    int64_t drop_cap;             // a score drop adds at most this much time
    int32_t stable_after;         // iterations with the same best move before time is saved
    int64_t stable_step;          // each further stable iteration saves this much
    int64_t stable_floor;         // what the stable move keeps at least
};
constexpr time_use_numbers_t TIME_USE = {300, 50, 100, 50, 150, 1, 100, 3, 10, 60};

// Milliseconds as a clock field holds them.
int32_t clamp_ms(int64_t ms)
{
    return static_cast<int32_t>(ms > INT32_MAX ? INT32_MAX : ms < -INT32_MAX ? -INT32_MAX : ms);
}

// The reserve for one engine move: the measured overhead with a quarter more, at least the
// engine's own share (a quarter of a move's time at most, the time of a move being its part of
// the clock and its increment), and at least the Move Overhead option.
int64_t per_move_reserve(const game_t* game, int64_t t, int64_t inc, int64_t moves)
{
    int64_t lag = game->interface_lag;
    int64_t r = lag + lag / 4;
    int64_t per_move_time = (t > 0 ? t / moves : 0) + (inc > 0 ? inc : 0);
    int64_t floor = per_move_time / MOVE_RESERVE_SHARE;
    if (floor > MOVE_RESERVE_MS)
        floor = MOVE_RESERVE_MS;
    // The overhead the user set (Move Overhead) is held back whatever was measured.
    const int64_t overhead = option_value(OPTION_MOVE_OVERHEAD);
    if (floor < overhead)
        floor = overhead;
    return r > floor ? r : floor;
}

}  // namespace

int64_t clock_reserve(const game_t* game)
{
    int side = game->clock_side & 1;
    int64_t t = game->time_left[side], inc = game->increment[side];
    int64_t moves = game->moves_to_go > 0 ? game->moves_to_go : SUDDEN_DEATH_HORIZON;
    int64_t per_move = per_move_reserve(game, t, inc, moves);
    // Each later move costs its reserve less the increment it brings.
    int64_t later = per_move > inc ? per_move - inc : 0;
    int64_t reserve = per_move + later * (moves - 1);
    int64_t share = t / CLOCK_RESERVE_DIVISOR;
    return reserve > share ? reserve : share;
}

namespace {

// An input hook judges each line (most are served and the search goes on): a line that
// arrives after it served the waiting ones waits for its next call. Only a search without
// one ends on a waiting line.
bool waiting_line_stops(const game_t* game) { return !game->input_hook && input_waiting(); }

}  // namespace

int32_t move_budget(const game_t* game)
{
    // An untimed search lasts until a line stops it.
    if (game->infinite_search)
        return waiting_line_stops(game) ? 0 : INT32_MAX;
    if (game->fixed_move_time)
        return game->fixed_move_time;
    if (!game->time_up_check)
        return INT32_MAX;
    // 64-bit throughout: the fields hold whatever the commands accepted.
    int side = game->clock_side & 1;
    int64_t t = game->time_left[side], inc = game->increment[side];
    int64_t usable = t - clock_reserve(game);
    if (usable <= 0)
        return 0;
    int64_t moves = game->moves_to_go > 0 ? game->moves_to_go + PERIOD_SPARE_MOVES : SUDDEN_DEATH_DIVISOR;
    int64_t budget = usable / moves + (inc > 0 ? inc * 3 / 4 : 0);
    if (game->extra_time > 0)
        budget += game->extra_time;  // granted after a fail low at the root
    return clamp_ms(budget < usable ? budget : usable);
}

bool on_the_clock(const game_t* game)
{
    return game->time_up_check && !game->fixed_move_time && !game->infinite_search;
}

int32_t hard_time_limit(const game_t* game)
{
    int64_t budget = move_budget(game);
    if (!on_the_clock(game))
        return clamp_ms(budget);
    int side = game->clock_side & 1;
    int64_t usable = game->time_left[side] - clock_reserve(game);
    if (usable <= 0)
        return 0;
    if (game->moves_to_go > 1)
        usable /= 2;
    int64_t hard = budget * TIME_USE.hard_factor / 100;
    return clamp_ms(hard < usable ? hard : usable > budget ? usable : budget);
}

void note_iteration(time_use_t* use, uint64_t best, int score)
{
    if (use->iterations > 0) {
        use->instability = static_cast<int32_t>(use->instability * TIME_USE.change_decay / 100);
        if (best != use->best) {
            use->instability += static_cast<int32_t>(TIME_USE.change_weight);
            use->stable = 0;
        } else {
            use->stable++;
        }
        use->drop = score < use->score ? use->score - score : 0;
    }
    use->best = best;
    use->score = score;
    use->iterations++;
}

int32_t soft_time_limit(const game_t* game, const time_use_t* use)
{
    int64_t percent = TIME_USE.soft_share;
    int64_t unstable = use->instability < TIME_USE.instability_cap ? use->instability : TIME_USE.instability_cap;
    int64_t drop = use->drop * TIME_USE.drop_weight;
    drop = drop < TIME_USE.drop_cap ? drop : TIME_USE.drop_cap;
    percent = percent * (100 + unstable) / 100 * (100 + drop) / 100;
    if (use->stable > TIME_USE.stable_after) {
        int64_t keep = 100 - (use->stable - TIME_USE.stable_after) * TIME_USE.stable_step;
        percent = percent * (keep > TIME_USE.stable_floor ? keep : TIME_USE.stable_floor) / 100;
    }
    int64_t soft = move_budget(game) * percent / 100;
    int64_t hard = hard_time_limit(game);
    return clamp_ms(soft < hard ? soft : hard);
}

int32_t used_ms(const game_t* game) { return clamp_ms(int64_t{elapsed_ms(game)} + game->pondered_ms); }

void count_pondering(game_t* game, uint64_t hit_us)
{
    int64_t pondered = hit_us > game->think_start ? static_cast<int64_t>((hit_us - game->think_start) / 1000) : 0;
    game->pondered_ms = clamp_ms(pondered);
}

void note_engine_move(game_t* game)
{
    game->last_move_ms = elapsed_ms(game);
    game->moves_since_report++;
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

int clock_time_up(game_t* game) { return elapsed_ms(game) >= hard_time_limit(game); }

int input_time_up(game_t* game) { return waiting_line_stops(game) ? 1 : 0; }

namespace {

// After exactly one engine move since the last report, the clock should read that report less
// the engine's own time plus the increment; what it lacks is the interface's overhead. A new
// period's time (a clock that grew) tells nothing.
void measure_interface_lag(game_t* game, int64_t reported_ms)
{
    if (game->clock_reported && game->moves_since_report == 1) {
        int64_t expected = game->reported_clock - game->last_move_ms + game->increment[game->clock_side & 1];
        int64_t sample = expected - reported_ms;
        if (sample >= 0) {
            if (sample > LAG_SAMPLE_CAP_MS)
                sample = LAG_SAMPLE_CAP_MS;
            // Up at once, down slowly: one quick reply must not hide a slow interface.
            int64_t lag = game->interface_lag;
            game->interface_lag = static_cast<int32_t>(sample > lag ? sample : (3 * lag + sample) / 4);
        }
    }
    game->reported_clock = reported_ms;
    game->clock_reported = 1;
    game->moves_since_report = 0;
}

}  // namespace

void apply_time_command(game_t* game, int64_t centiseconds, int64_t st_ms)
{
    int64_t ms = centiseconds * 10;
    measure_interface_lag(game, ms);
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
    // MOVES BASE INCREMENT: BASE in minutes or MINUTES:SECONDS, either part with decimals,
    // the increment in seconds with decimals; a missing increment is 0.
    const char* p = args;
    int64_t moves, base, seconds = 0, inc = 0;
    if (!read_integer(&p, 0, INT32_MAX, &moves) || !read_decimal(&p, 60000, 0, MAX_CLOCK_MS, &base))
        return false;
    if (*p == ':') {
        p++;
        if (!read_decimal(&p, 1000, 0, MAX_CLOCK_MS, &seconds))
            return false;
    }
    if (base + seconds > MAX_CLOCK_MS)
        return false;
    base += seconds;
    const char* q = p;
    if (!read_decimal(&q, 1000, 0, MAX_CLOCK_MS, &inc)) {
        // No increment is 0; one that is there but out of range refuses the command.
        while (*q == ' ' || *q == '\t')
            q++;
        bool number_there = (*q >= '0' && *q <= '9') || *q == '-' || *q == '+' || *q == '.';
        if (number_there)
            return false;
        inc = 0;
    }
    if (inc == 0 && base > 200)
        base -= 200;
    game->time_left[0] = game->time_left[1] = clamp_ms(base);
    game->increment[0] = game->increment[1] = clamp_ms(inc);
    game->moves_per_control = game->moves_to_go = static_cast<int32_t>(moves);
    set_clock_time(game);
    return true;
}
