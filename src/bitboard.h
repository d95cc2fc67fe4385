// Bitboards and the attack tables of every piece type.
#pragma once

#include <cstdint>

typedef uint64_t bitboard_t;

// Number of squares in b. The portable build sums bit fields; the popcnt builds
// let the compiler emit the population-count instruction.
inline int popcount(bitboard_t b)
{
#ifdef TARNWICK_POPCNT
    return __builtin_popcountll(b);
#else
    b = b - ((b >> 1) & 0x5555555555555555ull);
    b = (b & 0x3333333333333333ull) + ((b >> 2) & 0x3333333333333333ull);
    b = (b + (b >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return static_cast<int>((b * 0x0101010101010101ull) >> 56);
#endif
}

// Index of the lowest set bit; 64 for the empty set.
inline int lowest_square(bitboard_t b) { return b ? __builtin_ctzll(b) : 64; }

// Removes and returns the lowest square of a non-empty set.
inline int pop_lowest(bitboard_t& b)
{
    int s = __builtin_ctzll(b);
    b &= b - 1;
    return s;
}

struct square_bit_table_t {
    bitboard_t bits[64];
    constexpr square_bit_table_t() : bits()
    {
        for (int s = 0; s < 64; s++)
            bits[s] = 1ull << s;
    }
    constexpr bitboard_t operator[](int s) const { return bits[s]; }
};
inline constexpr square_bit_table_t square_bit;

inline constexpr bitboard_t FILE_A_BB = 0x0101010101010101ull;
inline constexpr bitboard_t RANK_1_BB = 0xffull;
inline constexpr bitboard_t RANK_8_BB = 0xffull << 56;
inline constexpr bitboard_t ALL_SQUARES = ~0ull;

inline constexpr bitboard_t rank_mask(int r) { return 0xffull << (8 * r); }
inline constexpr bitboard_t file_mask(int f) { return FILE_A_BB << f; }

// Pawn kinds for the two pawn types (type 0 moves up, type 6 moves down).
enum pawn_kind_e { pawn_orthodox = 0, pawn_berolina = 1, pawn_hoplite = 2 };

extern bitboard_t diagonal_mask[15];       // index rank - file + 7
extern bitboard_t anti_diagonal_mask[15];  // index file + rank
extern bitboard_t first_rank_attacks[8][64];
extern bitboard_t knight_attacks[64];
extern bitboard_t king_attacks[64];
extern bitboard_t ferz_steps[64];
extern bitboard_t sideways_step[64];
extern bitboard_t rook_empty[64];
extern bitboard_t bishop_empty[64];
extern bitboard_t attacker_reach[64];
extern bitboard_t king_area2[64];
extern bitboard_t captain_moves[64];
extern bitboard_t lieutenant_moves[64];
extern bitboard_t pawn_attacks[64], hoplite_attacks[64];
extern bitboard_t pawn_attackers[64], hoplite_attackers[64];
extern bitboard_t pawn_pushes[64], hoplite_pushes[64];
extern bitboard_t pawn_double_steps[64], hoplite_double_steps[64];
extern bitboard_t between[64][64];
extern bitboard_t white_passed_mask[64], black_passed_mask[64];
extern int white_pawn_kind, black_pawn_kind;

// Whether the attack set of a piece type is the same whatever the occupancy: the pawns,
// the knight, the kings, the Lieutenant and the Captain.
inline constexpr bool attacks_ignore_occupancy(int type)
{
    return type == 0 || type == 1 || type == 5 || type == 6 || type == 7 || type == 8 || type == 11;
}

// Squares in the attack set of a type with attacks_ignore_occupancy on each square (0 for
// the other types), so that loops over pieces need no population count for them.
extern uint8_t fixed_attack_count[13][64];

// Rebuilds every table for the given pawn kinds of type 0 and type 6.
void attack_init(int white_kind, int black_kind);

inline bitboard_t rook_attacks(int s, bitboard_t occ)
{
    int f = s & 7, r = s >> 3;
    bitboard_t rank_part = first_rank_attacks[f][(occ >> (8 * r + 1)) & 63] & rank_mask(r);
    uint64_t i = ((((occ >> f) & FILE_A_BB) * 0x8040201008040201ull) >> 57) & 63;
    uint64_t b = first_rank_attacks[7 - r][i] & 0xff;
    bitboard_t file_part = ((b * 0x8040201008040201ull) & 0x8080808080808080ull) >> (7 - f);
    return rank_part | file_part;
}

inline bitboard_t bishop_attacks(int s, bitboard_t occ)
{
    int f = s & 7, r = s >> 3;
    bitboard_t d = diagonal_mask[r - f + 7];
    bitboard_t a = anti_diagonal_mask[f + r];
    return (d & first_rank_attacks[f][(((occ & d) * FILE_A_BB) >> 57) & 63]) |
           (a & first_rank_attacks[f][(((occ & a) * FILE_A_BB) >> 57) & 63]);
}

// Attack set of a piece of the given type on s with occupancy occ.
inline bitboard_t piece_attacks(int type, int s, bitboard_t occ)
{
    switch (type) {
    case 0: return pawn_attacks[s];
    case 1: return knight_attacks[s];
    case 2: return bishop_attacks(s, occ);
    case 3: return rook_attacks(s, occ);
    case 4: return rook_attacks(s, occ) | bishop_attacks(s, occ);
    case 5: return king_attacks[s];
    case 6: return hoplite_attacks[s];
    case 7: return lieutenant_moves[s];
    case 8: return captain_moves[s];
    case 9: return rook_attacks(s, occ) | king_attacks[s];
    case 10: return bishop_attacks(s, occ) | knight_attacks[s];
    case 11: return king_attacks[s];
    case 12: return rook_attacks(s, occ) | knight_attacks[s];
    default: return 0;
    }
}

typedef bitboard_t (*attack_fn_t)(int s, bitboard_t occ);
extern const attack_fn_t attack_fn[13];
