// Pseudo-random numbers: the Mersenne Twister MT19937 with 32-bit output.
#pragma once

#include <cstdint>

// Seeds the generator (multiplier 69069 seeding).
void random_seed(uint32_t seed);

// Next 32-bit output; an unseeded generator seeds itself with 4357.
uint32_t random_next();

// Two draws, the first giving the high half.
uint64_t random_u64();
