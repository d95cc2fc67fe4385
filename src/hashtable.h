// Transposition table: three-slot overlapping buckets, full keys, a generation counter.
#pragma once

#include <cstdint>

#include "move.h"

enum bound_e { BOUND_EXACT = 1, BOUND_UPPER = 2, BOUND_LOWER = 4 };

// Entries of a table nobody asked to size: 24 MiB.
inline constexpr uint64_t TT_DEFAULT_ENTRIES = 1048576;

struct tt_entry_t {
    uint64_t key;        // full hash key; 0 in a slot never written
    move_t move;         // best move, 0 = none
    int32_t score;       // mate scores relative to the stored node
    int16_t depth;       // remaining depth of the search that stored it
    uint8_t bound;       // BOUND_EXACT, BOUND_UPPER or BOUND_LOWER
    uint8_t generation;  // table generation when last written or found
};
static_assert(sizeof(tt_entry_t) == 24, "a table entry takes 24 bytes");

struct tt_t {
    tt_entry_t* entries;  // size + 3 slots, so the last bucket runs past the last index
    uint64_t size;        // addressable indexes, a power of two
    uint8_t generation;
};

struct game_t;

// Allocates size + 3 zeroed slots; when that fails, halves the size until it succeeds
// (down to one). Returns null only if even one slot cannot be had.
tt_t* tt_new(uint64_t size);
void tt_free(tt_t* tt);

// Largest power of two not above requested (1 for 0).
uint64_t tt_round_size(uint64_t requested);

// Most addressable indexes a table may have: its slots take at most half of the machine's
// physical memory.
uint64_t tt_max_entries();

// Replaces the game's table by one of the rounded size, capped by tt_max_entries(); the
// game's tt_size becomes what was really allocated. Returns false when the table is
// smaller than asked for.
bool tt_set_size(game_t* game, uint64_t requested);

inline void tt_new_search(tt_t* tt)
{
    if (tt)
        tt->generation = static_cast<uint8_t>(tt->generation + 1);
}

inline tt_entry_t* tt_probe(tt_t* tt, uint64_t key)
{
    if (!tt)
        return nullptr;
    tt_entry_t* bucket = tt->entries + (key & (tt->size - 1));
    for (int i = 0; i < 3; i++)
        if (bucket[i].key == key) {
            bucket[i].generation = tt->generation;
            return &bucket[i];
        }
    return nullptr;
}

inline void tt_store(tt_t* tt, uint64_t key, int depth, int score, int bound, move_t move)
{
    if (!tt)
        return;
    tt_entry_t* bucket = tt->entries + (key & (tt->size - 1));
    tt_entry_t* slot = nullptr;
    for (int i = 0; i < 3 && !slot; i++)
        if (bucket[i].key == key)
            slot = &bucket[i];
    for (int i = 0; i < 3 && !slot; i++)
        if (bucket[i].generation < tt->generation && bucket[i].depth < 1000)
            slot = &bucket[i];
    for (int i = 0; i < 3 && !slot; i++)
        if (bucket[i].depth < 1000)
            slot = &bucket[i];
    if (!slot)
        return;
    slot->key = key;
    slot->score = score;
    slot->depth = static_cast<int16_t>(depth);
    slot->bound = static_cast<uint8_t>(bound);
    slot->move = move;
    slot->generation = tt->generation;
}
