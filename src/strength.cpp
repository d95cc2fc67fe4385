#include "strength.h"

#include <cmath>
#include <cstring>

#include "options.h"
#include "platform.h"
#include "search.h"

namespace {

// The tunable numbers of the strength limit, calibrated against Fairy-Stockfish's UCI_Elo
// scale (docs/strength.md). They are read on the chess level (variant_scales below puts a
// variant's UCI_Elo there): the node budget doubles every elo_per_doubling points above
// ELO_MIN, and the noise falls with the square of the distance to noise_end_elo, so that it
// is large at the bottom and nothing from there up, where only the budget separates the
// levels. At full_strength_elo the limit ends.
struct strength_table_t {
    double nodes_at_min;
    double elo_per_doubling;
    int noise_at_min_cp;
    int noise_end_elo;     // the noise falls to nothing at this level
    int full_strength_elo;
    int lines;             // candidate lines a limited think searches exactly
    int won_score;         // a score at least this is a won position: never given away
    int random_noise_cp;   // XBoard's random mode
    int random_lines;
    int random_plies;      // random mode varies the moves of the game's first plies only
};

constexpr strength_table_t strength_table = {
    /* nodes_at_min */ 24,
    /* elo_per_doubling */ 100,
    /* noise_at_min_cp */ 300,
    /* noise_end_elo */ 2000,
    /* full_strength_elo */ 2800,
    /* lines */ 4,
    /* won_score */ 300,
    /* random_noise_cp */ 40,
    /* random_lines */ 3,
    /* random_plies */ 16,
};

// Each variant has its own UCI_Elo scale: the games against Fairy-Stockfish at the same UCI_Elo
// put the levels 1200, 1600 and 2000 of a variant at these chess levels (the levels of the node
// budget and the noise; straight lines between them and below). Above 2000 the line goes on to
// full strength at ELO_MAX, so that every level up to the top searches more than the one below.
// The first row (chess) also serves a variant not listed.
struct variant_scale_t {
    const char* variant;  // the game's variant name
    int at_1200, at_1600, at_2000;
};

constexpr variant_scale_t variant_scales[] = {
    {"Chess", 1430, 1700, 1810},
    {"Spartan chess", 1250, 1440, 1715},
    {"Seirawan chess", 1600, 1730, 1890},
    {"Berolina chess", 1450, 1750, 1755},
};

int chess_level(int elo, const char* variant)
{
    const variant_scale_t* v = &variant_scales[0];
    for (const variant_scale_t& row : variant_scales)
        if (variant && !std::strcmp(variant, row.variant))
            v = &row;
    // The chess level on the straight line from (elo0, level0) to (elo1, level1) at elo.
    auto on_line = [elo](int elo0, int level0, int elo1, int level1) {
        return level0 + (level1 - level0) * (elo - elo0) / (elo1 - elo0);
    };
    if (elo < 1600)
        return on_line(1200, v->at_1200, 1600, v->at_1600);
    if (elo < 2000)
        return on_line(1600, v->at_1600, 2000, v->at_2000);
    return on_line(2000, v->at_2000, ELO_MAX, strength_table.full_strength_elo);
}

uint64_t generator_state = 0;

// xorshift64*: the choice has a generator of its own, so that the search's random numbers
// (and the bench signature) stay where they are.
uint64_t next_random()
{
    if (generator_state == 0)
        strength_seed(now_us() ^ reinterpret_cast<uintptr_t>(&generator_state));
    generator_state ^= generator_state >> 12;
    generator_state ^= generator_state << 25;
    generator_state ^= generator_state >> 27;
    return generator_state * 2685821657736338717ull;
}

}  // namespace

void strength_seed(uint64_t seed) { generator_state = seed ? seed : 0x9e3779b97f4a7c15ull; }

strength_t current_strength(const char* variant)
{
    const strength_table_t& s = strength_table;
    int elo = chess_level(option_value(OPTION_ELO), variant);
    if (elo < ELO_MIN)
        elo = ELO_MIN;
    if (!option_value(OPTION_LIMIT_STRENGTH) || elo >= s.full_strength_elo)
        return FULL_STRENGTH;
    const double above = static_cast<double>(elo - ELO_MIN);
    const double nodes = s.nodes_at_min * std::exp2(above / s.elo_per_doubling);
    const double below_top = elo >= s.noise_end_elo ? 0.0
        : static_cast<double>(s.noise_end_elo - elo) / (s.noise_end_elo - ELO_MIN);
    const int noise = static_cast<int>(s.noise_at_min_cp * below_top * below_top);
    return {true, static_cast<uint64_t>(nodes), s.lines, noise};
}

strength_t random_mode_strength(uint64_t game_ply)
{
    // XBoard sends "random" at the start of every game, so random mode is the usual state of
    // an XBoard game: searching several exact lines all game long would cost plies at every
    // move. Games that part in the opening no longer repeat; the rest is played at full
    // strength.
    if (game_ply >= static_cast<uint64_t>(strength_table.random_plies))
        return FULL_STRENGTH;
    return {true, 0, strength_table.random_lines, strength_table.random_noise_cp};
}

int choose_line(const int32_t* scores, int count, int noise_cp)
{
    if (count <= 1 || noise_cp <= 0)
        return 0;
    const int best = scores[0];
    if (best > MATE_RANGE)
        return 0;  // a forced mate is played out by its shortest line
    const bool best_is_mated = best < -MATE_RANGE;
    const bool best_wins = best >= strength_table.won_score;
    // In a won position the choice only varies the way to win.
    if (best_wins)
        noise_cp /= 4;
    int chosen = 0;
    int64_t chosen_value = INT64_MIN;
    for (int i = 0; i < count; i++) {
        const int s = scores[i];
        if (!best_is_mated && s < -MATE_RANGE)
            continue;  // nor a mate let in that the best line avoids
        if (best_wins && s < strength_table.won_score)
            continue;  // nor a won position
        const int64_t bonus = static_cast<int64_t>(next_random() % static_cast<uint64_t>(noise_cp + 1));
        const int64_t value = s + bonus;
        if (value > chosen_value) {
            chosen_value = value;
            chosen = i;
        }
    }
    return chosen;
}
