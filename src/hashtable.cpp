#include "hashtable.h"

#include <cstdlib>
#include <new>

#include "game.h"
#include "platform.h"

uint64_t tt_round_size(uint64_t requested)
{
    if (requested == 0)
        return 1;
    uint64_t x = requested;
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    x |= x >> 32;
    return (x >> 1) + 1;
}

tt_t* tt_new(uint64_t size)
{
    tt_t* tt = new (std::nothrow) tt_t();
    if (!tt)
        return nullptr;
    size = tt_round_size(size);
    for (;;) {
        // Guard the byte count against overflow before asking for it.
        if (size <= (UINT64_MAX / sizeof(tt_slot_t)) - 3) {
            void* slots = std::calloc(size + 3, sizeof(tt_slot_t));
            if (slots) {
                tt->entries = static_cast<tt_slot_t*>(slots);
                tt->size = size;
                tt->generation = 0;
                return tt;
            }
        }
        if (size == 1)
            break;
        size >>= 1;
    }
    delete tt;
    return nullptr;
}

void tt_free(tt_t* tt)
{
    if (!tt)
        return;
    std::free(tt->entries);
    delete tt;
}

uint64_t tt_max_entries()
{
    // Half of physical memory: a larger table would page or, where the system commits
    // memory eagerly, grow until the process is killed.
    uint64_t slots = physical_memory_bytes() / 2 / sizeof(tt_entry_t);
    if (slots == 0)
        return UINT64_MAX;  // the system does not tell: the allocation itself is the limit
    return slots > 3 ? slots - 3 : 1;
}

bool tt_set_size(game_t* game, uint64_t requested)
{
    uint64_t size = tt_round_size(requested);
    uint64_t most = tt_max_entries();
    tt_free(game->tt);
    game->tt = tt_new(size <= most ? size : most);
    game->tt_size = game->tt ? game->tt->size : 0;
    return game->tt && game->tt_size == size;
}
