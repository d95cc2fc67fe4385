// Win, draw and loss figures for a score: a logistic model fitted to Tarnwick's own games
// (scripts/fit-wdl.py; docs/wdl.md tells how).
#pragma once

struct wdl_t {
    int win, draw, loss;  // per mille, adding up to 1000
};

// The chances of the side to move for a score in centipawns at a ply of the game (mate
// scores count as a sure result).
wdl_t wdl_of_score(int centipawns, int ply);
