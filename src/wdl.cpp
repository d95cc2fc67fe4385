#include "wdl.h"

#include <cmath>

#include "search.h"

namespace {

// The fitted model: P(win) = 1 / (1 + exp(-(s - a) / b)) and P(loss) the same for -s, with
// a and b straight lines in the game's progress x = min(ply, 240) / 100. Written by
// scripts/fit-wdl.py from 200 self-play games, 26259 scores (docs/wdl.md).
struct wdl_model_t {
    double a0, a1, b0, b1;
};
constexpr wdl_model_t wdl_model = {25.0, 96.9, 155.9, -34.1};

double win_chance(double s, double a, double b) { return 1.0 / (1.0 + std::exp(-(s - a) / b)); }

}  // namespace

wdl_t wdl_of_score(int centipawns, int ply)
{
    if (is_mate_score(centipawns))
        return centipawns > 0 ? wdl_t{1000, 0, 0} : wdl_t{0, 0, 1000};
    const double x = (ply < 240 ? ply : 240) / 100.0;
    double a = wdl_model.a0 + wdl_model.a1 * x;
    double b = wdl_model.b0 + wdl_model.b1 * x;
    if (a < 1)
        a = 1;
    if (b < 1)
        b = 1;
    const double s = centipawns;
    int win = static_cast<int>(std::lround(1000 * win_chance(s, a, b)));
    int loss = static_cast<int>(std::lround(1000 * win_chance(-s, a, b)));
    if (win + loss > 1000)
        loss = 1000 - win;
    return {win, 1000 - win - loss, loss};
}
