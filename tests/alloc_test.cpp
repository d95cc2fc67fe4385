// The search must not allocate: every node works in preallocated game arrays and its
// own stack frame. This test counts the C allocation calls made while a think runs.
// Sanitizer builds intercept malloc themselves, so the count is taken in plain builds only.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>

#include "evaluate.h"
#include "game.h"
#include "hashkey.h"
#include "play.h"
#include "square.h"
#include "threads.h"
#include "variants.h"

#include "test_support.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARNWICK_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TARNWICK_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef TARNWICK_COUNT_ALLOCATIONS
#define TARNWICK_COUNT_ALLOCATIONS 1
#endif

namespace {
std::atomic<long> allocation_calls{0};
}  // namespace

#if TARNWICK_COUNT_ALLOCATIONS
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* malloc(size_t n)
{
    allocation_calls++;
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size)
{
    allocation_calls++;
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n)
{
    allocation_calls++;
    return __libc_realloc(p, n);
}
}
#endif

namespace {

using namespace test_support;

struct position_t {
    game_factory_t factory;
    const char* fen;
};

const position_t positions[] = {
    {new_chess_game, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 1 16"},
    {new_spartan_game, "lgkcckwl/hhhhhhhh/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1"},
    {new_seirawan_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[EHeh] w KQBCDFGkqbcdfg - 0 1"},
    {new_berolina_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
};

// Thinks on each position; none may allocate (the count covers every thread).
void expect_thinks_allocate_nothing()
{
    build_tables();
    for (const position_t& p : positions) {
        SCOPED_TRACE(p.fen);
        long at_start = allocation_calls.load();
        game_t* game = game_create(p.factory, 1 << 16);
        ASSERT_NE(game, nullptr);
        ASSERT_GT(allocation_calls.load(), at_start) << "the counter must see the game being created";
        fen_read(game, p.fen);
        ASSERT_TRUE(game_reserve_history(game));
        game->out_print = game->out_thinking = nullptr;
        game->time_up_check = nullptr;
        game->input_hook = nullptr;
        long before = allocation_calls.load();
        EXPECT_TRUE(think(game, 6));
        EXPECT_EQ(allocation_calls.load() - before, 0);
        game_free(game);
    }
}

TEST(Allocation, ThinkingAllocatesNothing)
{
    if (!TARNWICK_COUNT_ALLOCATIONS)
        GTEST_SKIP() << "the sanitizer owns malloc in this build";
    expect_thinks_allocate_nothing();
}

// The helpers' records are allocated when the count is set, never during a search.
TEST(Allocation, ThinkingWithHelpersAllocatesNothing)
{
    if (!TARNWICK_COUNT_ALLOCATIONS)
        GTEST_SKIP() << "the sanitizer owns malloc in this build";
    ASSERT_TRUE(threads_set_cores(3));
    expect_thinks_allocate_nothing();
    threads_set_cores(1);
}

}  // namespace
