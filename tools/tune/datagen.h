// Self-play data for the tuner: games of the engine against itself at a fixed node count,
// each written as one line with its start, its moves, its result and the quiet positions
// worth learning from.
#pragma once

#include <cstdint>
#include <cstdio>

struct datagen_options_t {
    const char* variant = "normal";
    const char* openings = nullptr;  // EPD file, one start position a line; null: the variant's start
    const char* out = nullptr;       // appended to; null: standard output
    int games = 100;
    uint64_t nodes = 5000;     // moves searched per move
    int random_plies = 8;      // random legal moves played after the opening
    int max_plies = 400;       // a longer game is a draw
    uint32_t seed = 1;
};

// Plays the games and writes their lines. Returns 0, or 2 on a wrong option or file.
int datagen_run(const datagen_options_t& options);
