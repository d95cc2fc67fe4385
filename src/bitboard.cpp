/*
 * Computes the lookup tables behind the attack functions of the header, for leapers, sliders and
 * both pawn directions. attack_init runs in steps whose order matters: the line table and the
 * diagonal masks feed the sliders, the sliders and king steps feed the two-step areas, and those
 * feed the pawn tables, from which the pawn-race masks are built. Until it has run the tables are
 * all zero. They are shared by the whole process, so a call with other pawn kinds changes the
 * answers for every position at once.
 */
#include "bitboard.h"

#include <cstdlib>

bitboard_t diagonal_mask[15];
bitboard_t anti_diagonal_mask[15];
// Indexed by the slider's place on its line and the six inner occupancy bits; each entry holds the
// eight-square result repeated in every byte.
bitboard_t first_rank_attacks[8][64];
bitboard_t knight_attacks[64];
bitboard_t king_attacks[64];
bitboard_t ferz_steps[64];
bitboard_t sideways_step[64];
bitboard_t rook_empty[64];
bitboard_t bishop_empty[64];
bitboard_t attacker_reach[64];
bitboard_t king_area2[64];
bitboard_t captain_moves[64];
bitboard_t lieutenant_moves[64];
bitboard_t pawn_attacks[64], hoplite_attacks[64];
bitboard_t pawn_attackers[64], hoplite_attackers[64];
bitboard_t pawn_pushes[64], hoplite_pushes[64];
bitboard_t pawn_double_steps[64], hoplite_double_steps[64];
bitboard_t between[64][64];
bitboard_t white_passed_mask[64], black_passed_mask[64];
// Filled last in attack_init, because it counts squares of the finished sets through attack_fn.
uint8_t fixed_attack_count[13][64];
int white_pawn_kind = pawn_orthodox, black_pawn_kind = pawn_hoplite;

namespace {

// These wrappers give every type one signature, so that attack_fn can be indexed by type; leapers
// and pawns ignore the occupancy. They read the tables at call time and so stay valid after a
// rebuild.
bitboard_t pawn_fn(int s, bitboard_t) { return pawn_attacks[s]; }
bitboard_t knight_fn(int s, bitboard_t) { return knight_attacks[s]; }
bitboard_t bishop_fn(int s, bitboard_t occ) { return bishop_attacks(s, occ); }
bitboard_t rook_fn(int s, bitboard_t occ) { return rook_attacks(s, occ); }
bitboard_t queen_fn(int s, bitboard_t occ) { return rook_attacks(s, occ) | bishop_attacks(s, occ); }
bitboard_t king_fn(int s, bitboard_t) { return king_attacks[s]; }
bitboard_t hoplite_fn(int s, bitboard_t) { return hoplite_attacks[s]; }
bitboard_t lieutenant_fn(int s, bitboard_t) { return lieutenant_moves[s]; }
bitboard_t captain_fn(int s, bitboard_t) { return captain_moves[s]; }
bitboard_t general_fn(int s, bitboard_t occ) { return rook_attacks(s, occ) | king_attacks[s]; }
bitboard_t warlord_fn(int s, bitboard_t occ) { return bishop_attacks(s, occ) | knight_attacks[s]; }
bitboard_t rook_knight_fn(int s, bitboard_t occ) { return rook_attacks(s, occ) | knight_attacks[s]; }

// The square at (file + df, rank + dr), or -1 off the board.
int offset_square(int s, int df, int dr)
{
    // File and rank are checked apart so that a step cannot wrap round the edge: from h1 (7), one
    // file to the right gives file 8 and returns -1, not a2 (8).
    int f = (s & 7) + df, r = (s >> 3) + dr;
    return (f < 0 || f > 7 || r < 0 || r > 7) ? -1 : f + 8 * r;
}

bitboard_t step_set(int s, const int (*steps)[2], int n)
{
    bitboard_t set = 0;
    for (int i = 0; i < n; i++) {
        int t = offset_square(s, steps[i][0], steps[i][1]);
        if (t >= 0)
            set |= square_bit[t];
    }
    return set;
}

// Squares a pawn can walk to from s by repeated single pushes (s excluded).
bitboard_t push_closure(int s, const bitboard_t* pushes)
{
    // Expands one wave of pushes at a time and stops when a wave adds no new square, which happens
    // at the latest past the last rank, where the pushes are empty.
    bitboard_t reach = 0, frontier = pushes[s];
    while (frontier & ~reach) {
        reach |= frontier;
        bitboard_t next = 0;
        for (bitboard_t b = frontier; b;)
            next |= pushes[pop_lowest(b)];
        frontier = next;
    }
    return reach;
}

// Fills one direction's tables. The orthodox pawn captures diagonally and pushes straight; the
// other kinds swap the two. attackers is the reverse lookup: the squares from which such a pawn
// attacks s.
void build_pawn_tables(int kind, bool up, bitboard_t* attacks, bitboard_t* attackers, bitboard_t* pushes,
                       bitboard_t* doubles)
{
    int dir = up ? 1 : -1;
    int start_rank = up ? 1 : 6;
    for (int s = 0; s < 64; s++) {
        bitboard_t forward = 0, diagonal = 0, back = 0, diagonal_back = 0, straight_double = 0,
                   diagonal_double = 0;
        int t;
        if ((t = offset_square(s, 0, dir)) >= 0) forward |= square_bit[t];
        if ((t = offset_square(s, 0, -dir)) >= 0) back |= square_bit[t];
        if ((t = offset_square(s, -1, dir)) >= 0) diagonal |= square_bit[t];
        if ((t = offset_square(s, 1, dir)) >= 0) diagonal |= square_bit[t];
        if ((t = offset_square(s, -1, -dir)) >= 0) diagonal_back |= square_bit[t];
        if ((t = offset_square(s, 1, -dir)) >= 0) diagonal_back |= square_bit[t];
        if ((s >> 3) == start_rank) {
            // Needs no board test, as s is on the start rank: 12 goes to 28 moving up, 52 to 36
            // moving down.
            straight_double = square_bit[s + 16 * dir];
            if ((t = offset_square(s, -2, 2 * dir)) >= 0) diagonal_double |= square_bit[t];
            if ((t = offset_square(s, 2, 2 * dir)) >= 0) diagonal_double |= square_bit[t];
            // Puts the hoplite's two-square diagonal moves among its ordinary pushes as well as
            // its doubles: from e7 the pushes are d6, f6, c5 and g5. This reads lieutenant_moves,
            // which must be filled before the pawn tables.
            if (kind == pawn_hoplite)
                diagonal |= lieutenant_moves[s] & ~(up ? RANK_1_BB : RANK_8_BB) & diagonal_double;
        }
        if (kind == pawn_orthodox) {
            attacks[s] = diagonal;
            attackers[s] = diagonal_back;
            pushes[s] = forward;
            doubles[s] = straight_double;
        } else {
            attacks[s] = forward;
            attackers[s] = back;
            pushes[s] = diagonal;
            doubles[s] = diagonal_double;
        }
    }
}

}  // namespace

// The order must follow the piece type numbers and agree with piece_attacks; types 5 and 11 share
// the king's function.
const attack_fn_t attack_fn[13] = {pawn_fn,    knight_fn,     bishop_fn,  rook_fn,
                                   queen_fn,   king_fn,       hoplite_fn, lieutenant_fn,
                                   captain_fn, general_fn,    warlord_fn, king_fn,
                                   rook_knight_fn};

void attack_init(int white_kind, int black_kind)
{
    white_pawn_kind = white_kind;
    black_pawn_kind = black_kind;

    for (int i = 0; i < 15; i++) {
        diagonal_mask[i] = anti_diagonal_mask[i] = 0;
    }
    for (int s = 0; s < 64; s++) {
        int f = s & 7, r = s >> 3;
        diagonal_mask[r - f + 7] |= square_bit[s];
        anti_diagonal_mask[f + r] |= square_bit[s];
    }

    // Step 1. First-rank attacks of a slider at position p for every line occupancy.
    for (int p = 0; p < 8; p++)
        for (int occ = 0; occ < 256; occ++) {
            uint64_t line = 0;
            for (int q = p - 1; q >= 0; q--) {
                // The square is added before the test for a blocker, so the first occupied square
                // in each direction belongs to the attack set, whatever its colour.
                line |= 1u << q;
                if (occ & (1 << q))
                    break;
            }
            for (int q = p + 1; q < 8; q++) {
                line |= 1u << q;
                if (occ & (1 << q))
                    break;
            }
            first_rank_attacks[p][(occ >> 1) & 63] = line * 0x0101010101010101ull;
        }

    // Step 2. Leapers.
    static const int knight_steps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    static const int king_steps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    for (int s = 0; s < 64; s++) {
        knight_attacks[s] = step_set(s, knight_steps, 8);
        king_attacks[s] = step_set(s, king_steps, 8);
    }

    // Step 3. Sliders on the empty board.
    for (int s = 0; s < 64; s++) {
        rook_empty[s] = rook_attacks(s, 0);
        bishop_empty[s] = bishop_attacks(s, 0);
        // Every square from which a piece of some type could attack s. square_attacked discards
        // other enemies with it first, so a new type with a longer leap would have to be added
        // here.
        attacker_reach[s] = rook_empty[s] | bishop_empty[s] | knight_attacks[s];
    }

    // Step 4. Two-step areas and the Spartan leapers.
    for (int s = 0; s < 64; s++) {
        // The king's steps taken twice give the area up to two squares away, s included. Cut with
        // the empty-board rook and bishop lines, which exclude s, it leaves the one- and
        // two-square moves of the next tables, which no piece in between blocks.
        bitboard_t area = square_bit[s] | king_attacks[s];
        for (bitboard_t b = king_attacks[s]; b;)
            area |= king_attacks[pop_lowest(b)];
        king_area2[s] = area;
        captain_moves[s] = rook_empty[s] & area;
        lieutenant_moves[s] = bishop_empty[s] & area;
        ferz_steps[s] = king_attacks[s] & bishop_empty[s];
        static const int side_steps[2][2] = {{-1, 0}, {1, 0}};
        sideways_step[s] = step_set(s, side_steps, 2);
    }

    // Steps 5 to 7. Pawn tables of both directions.
    build_pawn_tables(white_kind, true, pawn_attacks, pawn_attackers, pawn_pushes, pawn_double_steps);
    build_pawn_tables(black_kind, false, hoplite_attacks, hoplite_attackers, hoplite_pushes, hoplite_double_steps);

    // Step 8. Pawn-race masks.
    bitboard_t reach0[64], reach6[64];
    for (int s = 0; s < 64; s++) {
        reach0[s] = push_closure(s, pawn_pushes);
        reach6[s] = push_closure(s, hoplite_pushes);
    }
    for (int s = 0; s < 64; s++) {
        bitboard_t w = 0, b = 0;
        // Walks every square the pawn can stand on, its own included, and collects the squares
        // ahead plus those from which an enemy pawn could capture it there. With orthodox pawns on
        // both sides, e5 gives files d to f on ranks 6 to 8.
        for (bitboard_t set = reach0[s] | square_bit[s]; set;) {
            int t = pop_lowest(set);
            w |= pawn_pushes[t] | hoplite_attackers[t];
        }
        for (bitboard_t set = reach6[s] | square_bit[s]; set;) {
            int t = pop_lowest(set);
            b |= hoplite_pushes[t] | pawn_attackers[t];
        }
        white_passed_mask[s] = w;
        black_passed_mask[s] = b;
    }
    // Adds pairs whose paths share a square, which the walk above can miss: an orthodox pawn on e2
    // and a hoplite on d7 can both reach e6, so each enters the other's mask.
    for (int s = 0; s < 64; s++)
        for (int t = 0; t < 64; t++)
            if (reach0[s] & reach6[t]) {
                white_passed_mask[s] |= square_bit[t];
                black_passed_mask[t] |= square_bit[s];
            }

    // Step 9. Segments between two aligned squares, both ends included.
    for (int s = 0; s < 64; s++)
        for (int t = 0; t < 64; t++) {
            // Stays empty for equal or unaligned squares.
            between[s][t] = 0;
            if (s == t)
                continue;
            int df = (t & 7) - (s & 7), dr = (t >> 3) - (s >> 3);
            if (!(df == 0 || dr == 0 || df == dr || df == -dr))
                continue;
            // The signs give a unit step towards t, so the walk ends exactly on t without leaving
            // the board: a1 to c3 steps by (1, 1) and collects a1, b2 and c3.
            int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
            bitboard_t seg = square_bit[s];
            int q = s;
            while (q != t) {
                q = offset_square(q, sf, sr);
                seg |= square_bit[q];
            }
            between[s][t] = seg;
        }

    // Step 10. Sizes of the attack sets that no occupancy changes.
    for (int t = 0; t < 13; t++)
        for (int s = 0; s < 64; s++)
            fixed_attack_count[t][s] = attacks_ignore_occupancy(t) ? static_cast<uint8_t>(popcount(attack_fn[t](s, 0))) : 0;
}
