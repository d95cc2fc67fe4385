// The strength limit and the variety of play: how much a think at a given Elo may search,
// and the choice among its best lines with a noise that grows as the level falls.
#pragma once

#include <cstdint>

// What a think at a limited level searches and how it chooses.
struct strength_t {
    bool limited;       // false: full strength, the best line is played
    uint64_t nodes;     // moves searched at most (as the node limit counts them)
    int lines;          // root lines searched exactly, to choose among
    int noise_cp;       // the largest random bonus a line may get
};

// Full strength: no budget, one line, no noise.
inline constexpr strength_t FULL_STRENGTH = {false, 0, 1, 0};

// The level of UCI_Elo when UCI_LimitStrength is on, in the variant of that name (the game's
// variant_name; null: chess); else full strength.
strength_t current_strength(const char* variant = nullptr);

// The small noise of XBoard's random mode at ply game_ply of the game: in the opening the
// play varies among near-equal moves; later the engine plays at full strength.
strength_t random_mode_strength(uint64_t game_ply);

// The line a weaker player picks among count lines sorted best first (scores from the side
// to move): each line gets a random bonus of up to noise_cp and the highest total wins. A
// forced mate is played by its shortest line; a line that lets a mate in where the best does
// not, or gives up a won score, is never picked, and in a won position the noise is smaller.
int choose_line(const int32_t* scores, int count, int noise_cp);

// Seeds the generator of the choice (from the clock at the first use otherwise).
void strength_seed(uint64_t seed);
