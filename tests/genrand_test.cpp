// The Mersenne Twister MT19937 with the 69069 seeding.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>

#include "genrand.h"

namespace {

// The state that random_seed(seed) builds, loaded into the standard library's MT19937 as
// an independent reference (its text form: the 624 words, then the position 624, which
// makes the next draw regenerate the block).
std::mt19937 reference_generator(uint32_t seed)
{
    std::ostringstream state;
    uint32_t word = seed;
    for (int i = 0; i < 624; i++) {
        state << word << ' ';
        word = 69069u * word;
    }
    state << 624;
    std::mt19937 mt;
    std::istringstream in(state.str());
    in >> mt;
    return mt;
}

// Exits with 0 when the first outputs are those of seed 4357.
void check_unseeded_outputs()
{
    uint32_t a = random_next(), b = random_next(), c = random_next();
    std::fprintf(stderr, "first outputs %u %u %u\n", a, b, c);
    std::exit(a == 3510405877u && b == 4290933890u && c == 2191955339u ? 0 : 1);
}

// A generator that was never seeded behaves as one seeded with 4357. The check runs in a
// fresh process (a threadsafe death test re-executes the binary for this test alone), so
// it holds whatever the other tests of the process did to the generator.
TEST(RandomDeathTest, UnseededGeneratorSeedsItselfWith4357)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(check_unseeded_outputs(), ::testing::ExitedWithCode(0), "");
}

TEST(Random, KnownFirstOutputs)
{
    struct {
        uint32_t seed;
        uint32_t first[3];
        int n;
    } cases[] = {
        {4357, {3510405877u, 4290933890u, 2191955339u}, 3},
        {1, {3796174982u, 0, 0}, 1},
    };
    for (const auto& c : cases) {
        random_seed(c.seed);
        for (int i = 0; i < c.n; i++) EXPECT_EQ(random_next(), c.first[i]) << "seed " << c.seed << " output " << i;
    }
}

TEST(Random, Draw64TakesTheHighHalfFirst)
{
    random_seed(1);
    uint64_t high = random_next(), low = random_next();
    random_seed(1);
    EXPECT_EQ(random_u64(), (high << 32) | low);
    EXPECT_EQ(high, 3796174982u);
}

// Several regenerations of the 624-word block, against the standard library's twister.
TEST(Random, MatchesStandardTwisterOverManyBlocks)
{
    for (uint32_t seed : {4357u, 1u, 0xffffffffu, 337825365u}) {
        std::mt19937 mt = reference_generator(seed);
        random_seed(seed);
        for (int i = 0; i < 5000; i++) ASSERT_EQ(random_next(), mt()) << "seed " << seed << " output " << i;
    }
}

// Reseeding restarts the sequence.
TEST(Random, ReseedingRestarts)
{
    random_seed(12345);
    uint32_t first[700];
    for (uint32_t& v : first) v = random_next();
    random_seed(12345);
    for (int i = 0; i < 700; i++) ASSERT_EQ(random_next(), first[i]) << i;
}

}  // namespace
