/*
 * Draws come from one shared array of 624 words, rebuilt in place whenever index reaches its end.
 * Every caller advances the same sequence, so an extra draw shifts all later ones.
 */
#include "genrand.h"

namespace {

constexpr int N = 624;
constexpr int M = 397;
constexpr uint32_t MATRIX_A = 0x9908b0dfu;
constexpr uint32_t UPPER_MASK = 0x80000000u;
constexpr uint32_t LOWER_MASK = 0x7fffffffu;

uint32_t state[N];
int index = N + 1;  // never seeded

}  // namespace

void random_seed(uint32_t seed)
{
    state[0] = seed;
    for (int i = 1; i < N; i++)
        state[i] = 69069u * state[i - 1];
    // Marks the words as used up, so the next draw rebuilds them first.
    index = N;
}

uint32_t random_next()
{
    static const uint32_t mag01[2] = {0u, MATRIX_A};
    if (index >= N) {
        if (index == N + 1)
            random_seed(4357);
        int k = 0;
        // Stops at k = 226, where k + M is 623, the last word; from 227 on the partner wraps to
        // words already rebuilt.
        for (; k < N - M; k++) {
            uint32_t y = (state[k] & UPPER_MASK) | (state[k + 1] & LOWER_MASK);
            state[k] = state[k + M] ^ (y >> 1) ^ mag01[y & 1];
        }
        for (; k < N - 1; k++) {
            uint32_t y = (state[k] & UPPER_MASK) | (state[k + 1] & LOWER_MASK);
            state[k] = state[k + (M - N)] ^ (y >> 1) ^ mag01[y & 1];
        }
        uint32_t y = (state[N - 1] & UPPER_MASK) | (state[0] & LOWER_MASK);
        state[N - 1] = state[M - 1] ^ (y >> 1) ^ mag01[y & 1];
        index = 0;
    }
    uint32_t y = state[index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

uint64_t random_u64()
{
    // A separate statement fixes the draw order, which operands of | would leave open.
    uint64_t high = random_next();
    return (high << 32) | random_next();
}
