// Transposition table: three-slot overlapping buckets, full keys, a generation counter.
#pragma once

#include <atomic>
#include <cstdint>

#include "move.h"

// The static score of a node that has none (it is in check, or nobody computed it).
inline constexpr int EVAL_NONE = -32001;

enum bound_e { BOUND_EXACT = 1, BOUND_UPPER = 2, BOUND_LOWER = 4 };

// Entries of a table nobody asked to size: 24 MiB.
inline constexpr uint64_t TT_DEFAULT_ENTRIES = 1048576;

// An entry as the search sees it.
struct tt_entry_t {
    uint64_t key;        // full hash key; 0 in a slot never written
    move_t move;         // best move, 0 = none
    int16_t score;       // mate scores relative to the stored node
    int16_t eval;        // the node's static score before corrections; EVAL_NONE: not known
    int16_t depth;       // remaining depth of the search that stored it
    uint8_t bound;       // BOUND_EXACT, BOUND_UPPER or BOUND_LOWER
    uint8_t generation;  // table generation when last written or found
};
static_assert(sizeof(tt_entry_t) == 24, "a table entry takes 24 bytes");

// An entry as it is stored. Several search threads read and write the same slots without
// locks, so a slot may be read half old, half new; the key is stored xor-ed with the other
// two words, and such a mix then shows a key that matches no position: it is ignored.
struct tt_slot_t {
    uint64_t check;  // key ^ move ^ data; 0 in a slot never written
    uint64_t move;
    uint64_t data;   // score (low 16 bits), static score (next 16), depth (next 16), bound
                     // (next 3), writer (next 5), generation (top 8)
};
static_assert(sizeof(tt_slot_t) == sizeof(tt_entry_t), "a stored slot takes as much as an entry");

struct tt_t {
    tt_slot_t* entries;  // size + 3 slots, so the last bucket runs past the last index
    uint64_t size;       // addressable indexes, a power of two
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

// The index of the search thread running on this thread (0: the main thread, helpers from 1),
// which the table records with each entry it writes.
inline thread_local int tt_writer = 0;
// Several threads search into the table: a store then keeps a deeper entry another thread
// wrote in this search, and the victim in a full bucket is its shallowest entry. One thread
// alone keeps the plain rules (and with them the node counts of a one-thread search).
inline std::atomic<bool> tt_shared{false};

inline void tt_new_search(tt_t* tt)
{
    if (tt)
        tt->generation = static_cast<uint8_t>(tt->generation + 1);
}

// Every word of a slot is read and written whole (relaxed atomics: no locks, no ordering),
// so a thread never sees a word half written. (The compiler's atomic built-ins rather than
// std::atomic_ref, which the WebAssembly build's C++ library lacks.)
inline uint64_t tt_load(uint64_t& word) { return __atomic_load_n(&word, __ATOMIC_RELAXED); }
inline void tt_save(uint64_t& word, uint64_t value) { __atomic_store_n(&word, value, __ATOMIC_RELAXED); }

inline uint64_t tt_pack(int score, int depth, int bound, uint8_t generation, int writer = 0, int eval = EVAL_NONE)
{
    return static_cast<uint16_t>(score) | static_cast<uint64_t>(static_cast<uint16_t>(eval)) << 16 |
           static_cast<uint64_t>(static_cast<uint16_t>(depth)) << 32 |
           static_cast<uint64_t>(bound & 7) << 48 | static_cast<uint64_t>(writer & 31) << 51 |
           static_cast<uint64_t>(generation) << 56;
}

// The entry a slot holds; a slot caught while being rewritten yields a key of no position.
inline tt_entry_t tt_read_slot(tt_slot_t* slot)
{
    uint64_t check = tt_load(slot->check), move = tt_load(slot->move), data = tt_load(slot->data);
    tt_entry_t e;
    e.key = check ^ move ^ data;
    e.move = move;
    e.score = static_cast<int16_t>(static_cast<uint16_t>(data));
    e.eval = static_cast<int16_t>(static_cast<uint16_t>(data >> 16));
    e.depth = static_cast<int16_t>(static_cast<uint16_t>(data >> 32));
    e.bound = static_cast<uint8_t>(data >> 48 & 7);
    e.generation = static_cast<uint8_t>(data >> 56);
    return e;
}

inline void tt_write_slot(tt_slot_t* slot, uint64_t key, move_t move, uint64_t data)
{
    tt_save(slot->move, move);
    tt_save(slot->data, data);
    tt_save(slot->check, key ^ move ^ data);
}

// The search thread that last wrote the slot (0: the main thread), modulo 32. Read apart
// from the entry: a slot rewritten meanwhile only misleads a replacement choice.
inline int tt_slot_writer(tt_slot_t* slot) { return static_cast<int>(tt_load(slot->data) >> 51 & 31); }

// Decoded copy of slot i (i < size + 3).
inline tt_entry_t tt_slot(const tt_t* tt, uint64_t i) { return tt_read_slot(&tt->entries[i]); }

// Copies the entry of key into *found and returns found; null when the bucket holds none.
inline tt_entry_t* tt_probe(tt_t* tt, uint64_t key, tt_entry_t* found)
{
    if (!tt)
        return nullptr;
    tt_slot_t* bucket = tt->entries + (key & (tt->size - 1));
    for (int i = 0; i < 3; i++) {
        *found = tt_read_slot(&bucket[i]);
        if (found->key == key) {
            if (found->generation != tt->generation) {
                found->generation = tt->generation;
                tt_write_slot(&bucket[i], key, found->move,
                              tt_pack(found->score, found->depth, found->bound, found->generation,
                                      tt_slot_writer(&bucket[i]), found->eval));
            }
            return found;
        }
    }
    return nullptr;
}

// Whether a store of the same position by this thread keeps the entry another thread wrote
// in the same search: it is deeper, and exact unless the new one is not either. Without
// this, a helper a few plies behind would overwrite the main thread's deep result with a
// shallow one a moment after it was stored.
inline bool tt_keeps_other_thread_entry(const tt_t* tt, const tt_entry_t& old, int writer, int depth, int bound)
{
    return writer != (tt_writer & 31) && old.generation == tt->generation && old.depth > depth &&
           (old.bound == BOUND_EXACT || bound != BOUND_EXACT);
}

inline void tt_store(tt_t* tt, uint64_t key, int depth, int score, int bound, move_t move, int eval = EVAL_NONE)
{
    if (!tt)
        return;
    tt_slot_t* bucket = tt->entries + (key & (tt->size - 1));
    tt_entry_t e[3] = {tt_read_slot(&bucket[0]), tt_read_slot(&bucket[1]), tt_read_slot(&bucket[2])};
    const bool shared = tt_shared.load(std::memory_order_relaxed);
    int slot = -1;
    for (int i = 0; i < 3 && slot < 0; i++)
        if (e[i].key == key)
            slot = i;
    if (slot >= 0 && shared && tt_keeps_other_thread_entry(tt, e[slot], tt_slot_writer(&bucket[slot]), depth, bound))
        return;
    for (int i = 0; i < 3 && slot < 0; i++)
        if (e[i].generation < tt->generation && e[i].depth < 1000)
            slot = i;
    if (!shared) {
        for (int i = 0; i < 3 && slot < 0; i++)
            if (e[i].depth < 1000)
                slot = i;
    } else if (slot < 0) {
        // Every entry is of this search: the shallowest goes, a bound before an exact score.
        int worth = 0;
        for (int i = 0; i < 3; i++) {
            const int w = e[i].depth * 2 + (e[i].bound == BOUND_EXACT);
            if (e[i].depth < 1000 && (slot < 0 || w < worth)) {
                slot = i;
                worth = w;
            }
        }
    }
    if (slot < 0)
        return;
    tt_write_slot(&bucket[slot], key, move, tt_pack(score, depth, bound, tt->generation, tt_writer, eval));
}

// A store of the quiescence search (depth 0): it never takes the place of a deeper entry of
// this search, its own position's included; it goes into a slot never written, one of an
// older search, or one of another quiescence result.
inline void tt_store_quiescence(tt_t* tt, uint64_t key, int score, int bound, move_t move, int eval = EVAL_NONE)
{
    if (!tt)
        return;
    tt_slot_t* bucket = tt->entries + (key & (tt->size - 1));
    tt_entry_t e[3] = {tt_read_slot(&bucket[0]), tt_read_slot(&bucket[1]), tt_read_slot(&bucket[2])};
    int slot = -1;
    for (int i = 0; i < 3 && slot < 0; i++)
        if (e[i].key == key)
            slot = e[i].depth <= 0 || (e[i].generation != tt->generation && e[i].depth < 1000) ? i : 3;
    for (int i = 0; i < 3 && slot < 0; i++)
        if (e[i].key == 0 || e[i].depth <= 0 || (e[i].generation != tt->generation && e[i].depth < 1000))
            slot = i;
    if (slot < 0 || slot == 3)
        return;
    tt_write_slot(&bucket[slot], key, move, tt_pack(score, 0, bound, tt->generation, tt_writer, eval));
}
