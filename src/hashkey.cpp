#include "hashkey.h"

#include "genrand.h"

uint64_t piece_keys[16][2][64];
uint64_t holdings_keys[2][16];
uint64_t side_key;

void zobrist_init()
{
    random_seed(337825365);
    for (auto& type : piece_keys)
        for (auto& colour : type)
            for (uint64_t& key : colour)
                key = random_u64();
    for (int i = 0; i < 64; i++)
        random_u64();  // drawn and discarded: keeps the later keys where they have always been
    for (auto& colour : holdings_keys)
        for (uint64_t& key : colour)
            key = random_u64();
    side_key = random_u64();
}
