// The tuner: fits the evaluation's weights to the results of self-play games (and the
// searches' scores) by gradient descent on the squared error of a logistic of the score.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct tuner_options_t {
    std::vector<std::string> data;  // VARIANT=FILE, datagen's lines
    std::vector<std::string> keep;  // variants whose own weights stay as they are (shared ones are fitted)
    int epochs = 30;
    int batch = 16384;
    double rate = 1.0;     // Adam's step, in weight units
    double l2 = 0;         // pull of each parameter towards its start, per centipawn
    double lambda = 1.0;   // share of the game result in the target; the rest is the search score
    uint32_t seed = 1;
    const char* out = nullptr;  // the weight table's source file; null: not written
    bool check_only = false;    // the trace check and the loss only
};

int tuner_run(const tuner_options_t& options);
