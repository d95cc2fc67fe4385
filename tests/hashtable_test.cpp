// The transposition table: sizing, slot choice in the three-slot buckets, generations.
#include <gtest/gtest.h>

#include <cstdint>

#include "evaluate.h"
#include "game.h"
#include "hashtable.h"
#include "platform.h"
#include "variants.h"

#include "test_support.h"

namespace {

using namespace test_support;

// A table of 16 indexes; keys differing above the low four bits share an index.
class Table : public ::testing::Test {
protected:
    tt_t* tt = nullptr;
    void SetUp() override
    {
        tt = tt_new(16);
        ASSERT_NE(tt, nullptr);
    }
    void TearDown() override { tt_free(tt); }

    static uint64_t key(uint64_t index, uint64_t tag) { return (tag << 8) | index; }
    int slot_of(uint64_t k) const
    {
        for (uint64_t i = 0; i < tt->size + 3; i++)
            if (tt_slot(tt, i).key == k) return static_cast<int>(i);
        return -1;
    }
    void new_searches(int n)
    {
        for (int i = 0; i < n; i++) tt_new_search(tt);
    }
};

TEST(TableSize, RoundsDownToAPowerOfTwo)
{
    struct {
        uint64_t requested, size;
    } cases[] = {
        {0, 1},
        {1, 1},
        {2, 2},
        {3, 2},
        {1000, 512},
        {1024, 1024},
        {1000000, 524288},
        {1048575, 524288},
        {1048576, 1048576},
        {1048577, 1048576},
        {UINT64_MAX, 1ull << 63},
    };
    for (const auto& c : cases) EXPECT_EQ(tt_round_size(c.requested), c.size) << c.requested;
}

TEST(TableSize, SetSizeReplacesTheGamesTable)
{
    build_tables();
    game_t* game = new_chess_game();
    ASSERT_NE(game, nullptr);
    struct {
        uint64_t requested, size;
    } cases[] = {{1000000, 524288}, {1048576, 1048576}, {0, 1}, {1, 1}, {5000, 4096}};
    for (const auto& c : cases) {
        EXPECT_TRUE(tt_set_size(game, c.requested)) << c.requested;
        ASSERT_NE(game->tt, nullptr);
        EXPECT_EQ(game->tt->size, c.size) << c.requested;
        EXPECT_EQ(game->tt_size, c.size) << c.requested;
        EXPECT_EQ(game->tt->generation, 0);
        // Zero-filled, the three extra slots included.
        EXPECT_EQ(tt_slot(game->tt, game->tt->size + 2).key, 0u);
        EXPECT_EQ(tt_slot(game->tt, 0).depth, 0);
    }
    game_free(game);
}

// However much is asked for, the slots take at most half of physical memory, and the
// largest power of two below that is what the game gets.
TEST(TableSize, RequestBeyondHalfOfPhysicalMemoryIsCut)
{
    build_tables();
    const uint64_t memory = physical_memory_bytes();
    ASSERT_GT(memory, 0u);
    const uint64_t most = tt_max_entries();
    EXPECT_LE((most + 3) * sizeof(tt_entry_t), memory / 2);
    EXPECT_GT((most + 4) * sizeof(tt_entry_t), memory / 2);
    game_t* game = new_chess_game();
    ASSERT_NE(game, nullptr);
    for (uint64_t requested : {UINT64_MAX, tt_round_size(most) * 2}) {
        EXPECT_FALSE(tt_set_size(game, requested)) << requested;
        ASSERT_NE(game->tt, nullptr);
        EXPECT_EQ(game->tt_size, tt_round_size(most)) << requested;  // as long as that much can be had
    }
    EXPECT_TRUE(tt_set_size(game, 1024));
    EXPECT_EQ(game->tt_size, 1024u);
    game_free(game);
}

// A reset gives a fresh table of the same size and keeps the start text and the search's
// killer and history tables.
TEST(TableSize, GameResetKeepsSizeAndSearchTables)
{
    build_tables();
    game_t* game = new_seirawan_game();
    ASSERT_NE(game, nullptr);
    tt_set_size(game, 5000);
    ASSERT_TRUE(game_reset(game));
    tt_store(game->tt, 0x1234, 5, 77, BOUND_EXACT, 0);
    ASSERT_NE(table_entry(game->tt, 0x1234), nullptr);
    game->killer_primary[4] = 42;
    game->killer_secondary[4] = 43;
    game->mate_killer[1] = 44;
    game->history[3][17] = 1000;
    ASSERT_TRUE(game_reset(game));
    EXPECT_EQ(game->tt_size, 4096u);
    ASSERT_NE(game->tt, nullptr);
    EXPECT_EQ(game->tt->size, 4096u);
    EXPECT_EQ(table_entry(game->tt, 0x1234), nullptr);
    EXPECT_STREQ(game->start_fen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR [HEhe] w KQkq -");
    EXPECT_EQ(game->killer_primary[4], 42u);
    EXPECT_EQ(game->killer_secondary[4], 43u);
    EXPECT_EQ(game->mate_killer[1], 44u);
    EXPECT_EQ(game->history[3][17], 1000);
    // A table size of 0 becomes the default on reset.
    tt_free(game->tt);
    game->tt = nullptr;
    game->tt_size = 0;
    ASSERT_TRUE(game_reset(game));
    EXPECT_EQ(game->tt_size, 1048576u);
    game_free(game);
}

TEST(TableSize, SizeOneUsesSlotsZeroToTwo)
{
    tt_t* tt = tt_new(1);
    ASSERT_NE(tt, nullptr);
    EXPECT_EQ(tt->size, 1u);
    tt_new_search(tt);
    for (uint64_t k : {0x10ull, 0x21ull, 0x33ull}) tt_store(tt, k, 1, 0, BOUND_LOWER, 0);
    EXPECT_EQ(tt_slot(tt, 0).key, 0x10u);
    EXPECT_EQ(tt_slot(tt, 1).key, 0x21u);
    EXPECT_EQ(tt_slot(tt, 2).key, 0x33u);
    for (uint64_t k : {0x10ull, 0x21ull, 0x33ull}) EXPECT_NE(table_entry(tt, k), nullptr);
    // A fourth key of the current search takes the first slot.
    tt_store(tt, 0x44, 1, 0, BOUND_LOWER, 0);
    EXPECT_EQ(tt_slot(tt, 0).key, 0x44u);
    EXPECT_EQ(table_entry(tt, 0x10), nullptr);
    tt_free(tt);
}

TEST(TableSize, AbsentTableDoesNothing)
{
    EXPECT_EQ(table_entry(nullptr, 5), nullptr);
    tt_store(nullptr, 5, 1, 2, BOUND_EXACT, 0);
    tt_new_search(nullptr);
    tt_free(nullptr);
}

TEST_F(Table, StoreAndProbeKeepEveryField)
{
    tt_new_search(tt);
    const move_t move = 0x123456789ull;
    tt_store(tt, key(5, 1), 12, -15990, BOUND_UPPER, move, -1234);
    const tt_entry_t* e = table_entry(tt, key(5, 1));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(slot_of(key(5, 1)), 5);
    EXPECT_EQ(e->key, key(5, 1));
    EXPECT_EQ(e->depth, 12);
    EXPECT_EQ(e->score, -15990);
    EXPECT_EQ(e->bound, BOUND_UPPER);
    EXPECT_EQ(e->move, move);
    EXPECT_EQ(e->generation, 1);
    EXPECT_EQ(e->eval, -1234);
    // The static score is kept when a probe of a later search refreshes the generation; an
    // entry stored without one has none.
    tt_new_search(tt);
    ASSERT_NE(table_entry(tt, key(5, 1)), nullptr);
    EXPECT_EQ(tt_slot(tt, 5).eval, -1234);
    EXPECT_EQ(tt_slot(tt, 5).score, -15990);
    tt_store(tt, key(8, 1), 3, 15990, BOUND_LOWER, 0);
    EXPECT_EQ(table_entry(tt, key(8, 1))->eval, EVAL_NONE);
    EXPECT_EQ(table_entry(tt, key(8, 1))->score, 15990);
    EXPECT_EQ(table_entry(tt, key(5, 2)), nullptr);
    EXPECT_EQ(table_entry(tt, key(6, 1)), nullptr);
    // The last index's bucket runs into the extra slots.
    tt_store(tt, key(15, 1), 1, 0, BOUND_EXACT, 0);
    tt_store(tt, key(15, 2), 1, 0, BOUND_EXACT, 0);
    tt_store(tt, key(15, 3), 1, 0, BOUND_EXACT, 0);
    EXPECT_EQ(slot_of(key(15, 1)), 15);
    EXPECT_EQ(slot_of(key(15, 2)), 16);
    EXPECT_EQ(slot_of(key(15, 3)), 17);
}

// Threads write the slots without locks, so a probe may read a slot half old, half new.
// Every such mix of two entries of the same key (made here by hand from their words) must
// be a miss, never an entry with the other's move or score.
TEST_F(Table, TornSlotIsNeverAHit)
{
    tt_new_search(tt);
    tt_store(tt, key(5, 1), 7, 120, BOUND_EXACT, 0x1111);
    const tt_slot_t old_words = tt->entries[5];
    tt_store(tt, key(5, 1), 9, -40, BOUND_LOWER, 0x2222);
    const tt_slot_t new_words = tt->entries[5];
    ASSERT_EQ(slot_of(key(5, 1)), 5);
    for (int mix = 1; mix < 7; mix++) {
        tt->entries[5].check = (mix & 1 ? new_words : old_words).check;
        tt->entries[5].move = (mix & 2 ? new_words : old_words).move;
        tt->entries[5].data = (mix & 4 ? new_words : old_words).data;
        EXPECT_EQ(table_entry(tt, key(5, 1)), nullptr) << "mix " << mix;
    }
    tt->entries[5] = new_words;
    const tt_entry_t* e = table_entry(tt, key(5, 1));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->move, 0x2222u);
    EXPECT_EQ(e->score, -40);
}

// A key in the second slot of its bucket is found there and updated in place; the last
// store wins whatever its depth.
TEST_F(Table, SecondSlotIsUpdatedInPlace)
{
    tt_new_search(tt);
    tt_store(tt, key(5, 1), 3, 10, BOUND_LOWER, 0);
    tt_store(tt, key(5, 2), 9, 20, BOUND_LOWER, 0);
    EXPECT_EQ(slot_of(key(5, 1)), 5);
    EXPECT_EQ(slot_of(key(5, 2)), 6);
    tt_store(tt, key(5, 2), 1, 30, BOUND_EXACT, 7);
    EXPECT_EQ(slot_of(key(5, 2)), 6);
    EXPECT_EQ(slot_of(key(5, 1)), 5);
    const tt_entry_t* e = table_entry(tt, key(5, 2));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->depth, 1);
    EXPECT_EQ(e->score, 30);
    EXPECT_EQ(e->bound, BOUND_EXACT);
    EXPECT_EQ(e->move, 7u);
    // A key whose own bucket starts at slot 6 finds its entry there too.
    tt_store(tt, key(6, 9), 1, 0, BOUND_EXACT, 0);
    EXPECT_EQ(slot_of(key(6, 9)), 7);
}

// A different key with the same index goes to the first slot of an older generation, and
// when all are current, to the first slot.
TEST_F(Table, CollidingKeyReplacesTheOlderGeneration)
{
    tt_new_search(tt);  // generation 1
    tt_store(tt, key(5, 1), 5, 0, BOUND_EXACT, 0);
    tt_store(tt, key(5, 2), 5, 0, BOUND_EXACT, 0);
    tt_new_search(tt);  // generation 2: slot 7 is still generation 0
    tt_store(tt, key(5, 3), 5, 0, BOUND_EXACT, 0);
    EXPECT_EQ(slot_of(key(5, 3)), 5);  // slot 5 (generation 1) is the first older one
    tt_store(tt, key(5, 4), 5, 0, BOUND_EXACT, 0);
    EXPECT_EQ(slot_of(key(5, 4)), 6);
    EXPECT_EQ(slot_of(key(5, 1)), -1);
    EXPECT_EQ(slot_of(key(5, 2)), -1);
    tt_store(tt, key(5, 5), 5, 0, BOUND_EXACT, 0);
    EXPECT_EQ(slot_of(key(5, 5)), 7);
    // All three slots are of the current search: the first slot goes.
    tt_store(tt, key(5, 6), 5, 0, BOUND_EXACT, 0);
    EXPECT_EQ(slot_of(key(5, 6)), 5);
    EXPECT_EQ(slot_of(key(5, 3)), -1);
    EXPECT_EQ(slot_of(key(5, 4)), 6);
    EXPECT_EQ(slot_of(key(5, 5)), 7);
}

// A quiescence result (depth 0) never displaces an entry of a real search done in this
// search, not even its own position's: it takes a slot never written, one of an older
// search, or one holding another quiescence result, and updates its own in place.
TEST_F(Table, QuiescenceStoreKeepsTheDeeperEntriesOfTheSearch)
{
    tt_new_search(tt);  // generation 1
    tt_store(tt, key(5, 1), 6, 10, BOUND_EXACT, 3);
    tt_store_quiescence(tt, key(5, 1), -40, BOUND_UPPER, 0);  // its own deep entry stays
    const tt_entry_t* e = table_entry(tt, key(5, 1));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->depth, 6);
    EXPECT_EQ(e->score, 10);
    EXPECT_EQ(e->move, 3u);
    tt_store_quiescence(tt, key(5, 2), 25, BOUND_LOWER, 9);  // a free slot
    EXPECT_EQ(slot_of(key(5, 2)), 6);
    tt_store_quiescence(tt, key(5, 2), 30, BOUND_UPPER, 0);  // its own result, in place
    e = table_entry(tt, key(5, 2));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(slot_of(key(5, 2)), 6);
    EXPECT_EQ(e->score, 30);
    EXPECT_EQ(e->bound, BOUND_UPPER);
    EXPECT_EQ(e->depth, 0);
    tt_store(tt, key(5, 3), 4, 0, BOUND_LOWER, 0);  // slot 7: the bucket is full
    EXPECT_EQ(slot_of(key(5, 3)), 7);
    tt_store_quiescence(tt, key(5, 4), 5, BOUND_LOWER, 0);  // takes the quiescence slot
    EXPECT_EQ(slot_of(key(5, 4)), 6);
    EXPECT_EQ(slot_of(key(5, 2)), -1);
    tt_store(tt, key(5, 4), 2, 0, BOUND_LOWER, 0);  // searched for real: three real entries
    tt_store_quiescence(tt, key(5, 6), 5, BOUND_LOWER, 0);  // no room: nothing stored
    EXPECT_EQ(slot_of(key(5, 6)), -1);
    EXPECT_EQ(slot_of(key(5, 1)), 5);
    EXPECT_EQ(slot_of(key(5, 4)), 6);
    EXPECT_EQ(slot_of(key(5, 3)), 7);
    tt_new_search(tt);  // generation 2: the old entries may go, the first of them first
    tt_store_quiescence(tt, key(5, 6), 5, BOUND_LOWER, 0);
    EXPECT_EQ(slot_of(key(5, 6)), 5);
    tt_store_quiescence(tt, key(5, 3), 7, BOUND_LOWER, 0);  // an old entry of its own position
    e = table_entry(tt, key(5, 3));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->depth, 0);
    EXPECT_EQ(e->score, 7);
}

// A probe hit stamps the entry with the current generation, so it is no longer a victim.
TEST_F(Table, ProbeRefreshesTheGeneration)
{
    tt_new_search(tt);
    tt_store(tt, key(5, 1), 5, 0, BOUND_EXACT, 0);
    tt_store(tt, key(5, 2), 5, 0, BOUND_EXACT, 0);
    tt_store(tt, key(5, 3), 5, 0, BOUND_EXACT, 0);
    EXPECT_EQ(slot_of(key(5, 3)), 7);
    tt_new_search(tt);
    ASSERT_NE(table_entry(tt, key(5, 1)), nullptr);
    EXPECT_EQ(tt_slot(tt, 5).generation, 2);
    tt_store(tt, key(5, 4), 5, 0, BOUND_EXACT, 0);
    EXPECT_EQ(slot_of(key(5, 4)), 6);
    EXPECT_EQ(slot_of(key(5, 1)), 5);
    // A miss changes nothing.
    EXPECT_EQ(table_entry(tt, key(5, 99)), nullptr);
    EXPECT_EQ(tt_slot(tt, 7).generation, 1);
}

// The generation is a byte: 256 searches bring it back; an entry stamped with a higher
// byte than the current generation is not preferred as a victim.
TEST_F(Table, GenerationWrapsAfter256Searches)
{
    new_searches(3);
    EXPECT_EQ(tt->generation, 3);
    new_searches(256);
    EXPECT_EQ(tt->generation, 3);

    new_searches(252);  // generation 255
    EXPECT_EQ(tt->generation, 255);
    tt_store(tt, key(5, 1), 5, 0, BOUND_EXACT, 0);
    EXPECT_EQ(slot_of(key(5, 1)), 5);
    new_searches(4);  // generation 3
    tt_store(tt, key(5, 2), 5, 0, BOUND_EXACT, 0);
    EXPECT_EQ(slot_of(key(5, 2)), 6);  // slot 5 holds 255, slot 6 holds 0
    new_searches(1);                   // generation 4
    tt_store(tt, key(5, 3), 5, 0, BOUND_EXACT, 0);
    EXPECT_EQ(slot_of(key(5, 3)), 6);  // slot 6 (3) is older, slot 5 (255) is passed over
    EXPECT_EQ(slot_of(key(5, 1)), 5);
}

// Slots of depth 1000 or more are never replaced by another key.
TEST_F(Table, DeepSlotsAreKept)
{
    tt_new_search(tt);
    for (uint64_t tag = 1; tag <= 3; tag++) tt_store(tt, key(5, tag), 1000, 0, BOUND_EXACT, 0);
    EXPECT_EQ(slot_of(key(5, 3)), 7);
    tt_new_search(tt);
    tt_store(tt, key(5, 4), 1, 0, BOUND_EXACT, 0);
    EXPECT_EQ(table_entry(tt, key(5, 4)), nullptr);
    for (uint64_t tag = 1; tag <= 3; tag++) EXPECT_NE(table_entry(tt, key(5, tag)), nullptr);
    // The same key is still updated in place.
    tt_store(tt, key(5, 2), 3, 9, BOUND_LOWER, 0);
    EXPECT_EQ(table_entry(tt, key(5, 2))->depth, 3);
}

}  // namespace

namespace {

// Stores by several search threads: the writer of a store is the thread index the table
// records (tt_writer), and the table is shared while helpers exist (tt_shared).
class SharedTable : public Table {
protected:
    void TearDown() override
    {
        tt_shared = false;
        tt_writer = 0;
        Table::TearDown();
    }
    void store_as(int writer, uint64_t k, int depth, int score, int bound)
    {
        tt_writer = writer;
        tt_store(tt, k, depth, score, bound, 0);
        tt_writer = 0;
    }
};

struct same_position_case_t {
    const char* note;
    bool shared;
    int first_writer, first_depth, first_bound;
    bool new_search;  // a search began between the two stores
    int second_writer, second_depth, second_bound;
    bool second_kept;  // the entry is the second store's afterwards
};

// A store of a position already in the table, after another thread's: the deeper entry of
// the same search stays (exact unless the new one is exact too); everything else replaces,
// and one thread alone always replaces.
TEST_F(SharedTable, StoreOfTheSamePositionKeepsAnotherThreadsDeeperEntry)
{
    const same_position_case_t cases[] = {
        {"another thread's deeper exact entry stays", true, 0, 12, BOUND_EXACT, false, 1, 5, BOUND_LOWER, false},
        {"another thread's deeper bound stays over a bound", true, 2, 12, BOUND_UPPER, false, 1, 5, BOUND_LOWER, false},
        {"an exact score replaces a deeper bound", true, 2, 12, BOUND_UPPER, false, 1, 5, BOUND_EXACT, true},
        {"a deeper exact entry stays over an exact one", true, 0, 12, BOUND_EXACT, false, 3, 5, BOUND_EXACT, false},
        {"the same thread replaces its own entry", true, 1, 12, BOUND_EXACT, false, 1, 5, BOUND_LOWER, true},
        {"a deeper store replaces", true, 0, 5, BOUND_EXACT, false, 1, 12, BOUND_LOWER, true},
        {"an entry of an earlier search is replaced", true, 0, 12, BOUND_EXACT, true, 1, 5, BOUND_LOWER, true},
        {"one thread alone always replaces", false, 0, 12, BOUND_EXACT, false, 1, 5, BOUND_LOWER, true},
    };
    for (const same_position_case_t& c : cases) {
        tt_free(tt);
        tt = tt_new(16);
        ASSERT_NE(tt, nullptr);
        tt_shared = c.shared;
        tt_new_search(tt);
        store_as(c.first_writer, key(5, 1), c.first_depth, 100, c.first_bound);
        if (c.new_search) tt_new_search(tt);
        store_as(c.second_writer, key(5, 1), c.second_depth, 200, c.second_bound);
        const tt_entry_t* e = table_entry(tt, key(5, 1));
        ASSERT_NE(e, nullptr) << c.note;
        EXPECT_EQ(e->score, c.second_kept ? 200 : 100) << c.note;
        EXPECT_EQ(e->depth, c.second_kept ? c.second_depth : c.first_depth) << c.note;
        EXPECT_EQ(e->bound, c.second_kept ? c.second_bound : c.first_bound) << c.note;
        // A probe that refreshes the entry's generation keeps its writer.
        tt_new_search(tt);
        ASSERT_NE(table_entry(tt, key(5, 1)), nullptr);
        EXPECT_EQ(tt_slot_writer(&tt->entries[slot_of(key(5, 1))]), c.second_kept ? c.second_writer : c.first_writer)
            << c.note;
    }
}

// A full bucket of this search: one thread keeps taking the first slot (its old rule); a
// shared table gives up the shallowest entry, a bound before an exact score of that depth.
TEST_F(SharedTable, FullBucketOfTheSearchGivesUpItsShallowestEntry)
{
    for (bool shared : {false, true}) {
        tt_free(tt);
        tt = tt_new(16);
        ASSERT_NE(tt, nullptr);
        tt_shared = shared;
        tt_new_search(tt);
        store_as(0, key(5, 1), 9, 0, BOUND_EXACT);
        store_as(1, key(5, 2), 3, 0, BOUND_EXACT);
        store_as(2, key(5, 3), 3, 0, BOUND_LOWER);
        store_as(1, key(5, 4), 7, 0, BOUND_EXACT);
        EXPECT_EQ(table_entry(tt, key(5, 1)) == nullptr, !shared) << shared;
        EXPECT_NE(table_entry(tt, key(5, 2)), nullptr) << shared;
        EXPECT_EQ(table_entry(tt, key(5, 3)) == nullptr, shared) << shared;
        EXPECT_NE(table_entry(tt, key(5, 4)), nullptr) << shared;
    }
}

}  // namespace
