// Static evaluation and the tables it reads.
#include "evaluate.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "eval_weights.h"
#include "game.h"

const int32_t piece_value[PIECE_TYPES] = {100, 300, 350, 500, 950, 475, 100, 300, 300, 725, 825, 475, 900};

// 2 * (distance to the nearer edge file + distance to the nearer edge rank); rank 1 first.
const int8_t centre_bonus[64] = {
    0, 2, 4,  6,  6,  4,  2, 0,  //
    2, 4, 6,  8,  8,  6,  4, 2,  //
    4, 6, 8,  10, 10, 8,  6, 4,  //
    6, 8, 10, 12, 12, 10, 8, 6,  //
    6, 8, 10, 12, 12, 10, 8, 6,  //
    4, 6, 8,  10, 10, 8,  6, 4,  //
    2, 4, 6,  8,  8,  6,  4, 2,  //
    0, 2, 4,  6,  6,  4,  2, 0,  //
};

int16_t king_danger[65];
int32_t piece_weight[PIECE_TYPES];
int32_t relative_square[2][64];
int32_t square_rank[64];
int32_t centre_distance[64];
int16_t piece_square[PIECE_TYPES][64];
int32_t phase_full;

namespace {

namespace ws = weight_slot;

// The weights eval_init installed, and the tables the piece loop reads from them.
const eval_weights_t* weights = &tuned_weights[0];
int32_t material_value[PIECE_TYPES];
int32_t reserve_value[PIECE_TYPES];
int32_t mobility_value[PIECE_TYPES];
int32_t ending_value[PIECE_TYPES];
// The piece-square weights seen from each colour: colour_piece_square[c][t][s] is
// piece_square[t][relative_square[c][s]], so the piece loop makes one look-up; likewise the
// ending's.
int16_t colour_piece_square[2][PIECE_TYPES][64];
int16_t colour_piece_square_ending[2][PIECE_TYPES][64];
// lesser_officers[t]: bit a set for each officer type a of lower value than type t.
unsigned lesser_officers[PIECE_TYPES];

// The trace calls compile away in the engine's evaluation (Traced = false).
template <bool Traced>
inline void trace_add(eval_trace_t* trace, int slot, int amount)
{
    if constexpr (Traced) trace->coef[slot] = static_cast<int16_t>(trace->coef[slot] + amount);
}
template <bool Traced>
inline void trace_fixed(eval_trace_t* trace, int amount)
{
    if constexpr (Traced) trace->fixed += amount;
}
template <bool Traced>
inline void trace_nonlinear(eval_trace_t* trace)
{
    if constexpr (Traced) trace->linear = false;
}

constexpr int NO_SQUARE = 64;  // lowest_square of an empty set

// The squares within `radius` files and ranks of s.
bitboard_t square_block(int s, int radius)
{
    bitboard_t block = 0;
    for (int t = 0; t < 64; t++) {
        int df = (t & 7) - (s & 7), dr = (t >> 3) - (s >> 3);
        if (df >= -radius && df <= radius && dr >= -radius && dr <= radius) block |= square_bit[t];
    }
    return block;
}

inline int distance(int a, int b)
{
    int df = (a & 7) - (b & 7), dr = (a >> 3) - (b >> 3);
    df = df < 0 ? -df : df;
    dr = dr < 0 ? -dr : dr;
    return df > dr ? df : dr;
}

// Officers: the pieces that are neither pawn-type nor royal (the phase and the attack terms
// count them).
inline constexpr bool is_officer(int t) { return t != PAWN && t != HOPLITE && t != KING && t != SKING; }

// The officer types in type order, for loops over them alone.
constexpr auto officer_types = [] {
    std::array<int, PIECE_TYPES - 4> types{};
    int n = 0;
    for (int t = 0; t < PIECE_TYPES; t++)
        if (is_officer(t)) types[n++] = t;
    return types;
}();

inline int min_int(int a, int b) { return a < b ? a : b; }
inline int max_int(int a, int b) { return a > b ? a : b; }

// The distance from the nearest of a side's royal pieces (a set of one or two) to s.
inline int royal_distance(bitboard_t royals, int s)
{
    const int first = distance(lowest_square(royals), s);
    const bitboard_t rest = royals & (royals - 1);
    return rest ? min_int(first, distance(lowest_square(rest), s)) : first;
}

// What the piece loop learns about the position; lives on the stack of one call.
struct eval_scratch_t {
    bitboard_t attack_sets[2][PIECE_TYPES];
    int count[2][PIECE_TYPES];  // pieces of each type
    int pieces[2];              // all pieces of the colour
    int types[2];               // distinct types present
    int phase_weight[2];        // piece_weight summed over the colour's pieces
    int16_t material;           // S
    int16_t mobility;           // attacked squares times their weights, divided by 8 at the end
    int16_t positional;         // G
    // The tapered terms with all the officers on the board (opening) and with none (ending),
    // blended into the positional sum by the phase.
    int opening;
    int ending;
    int officer_weight;  // piece_weight summed over both sides' officers (not pawn-type, not royal)
    // Every square of the files that hold a pawn-type piece of the colour: the open files, the
    // pawns' structure and the kings' open files read them.
    bitboard_t pawn_files[2];
    bitboard_t attacked[2];          // every square a piece of the colour attacks
    bitboard_t officer_attacks[2];   // every square an officer of the colour attacks
    unsigned officers_present[2];    // bit t: the colour has an officer of type t
};

// The sums of one colour's piece loop, kept apart from the 16-bit totals until the loop
// is done (16-bit sums wrap the same whether they are added at once or piece by piece).
struct colour_sums_t {
    int material;
    int mobility;
    int opening;
    int ending;
    int officer_weight;
    int pieces;
    int types;
    int phase_weight;
};

// The piece loop for the pieces of type T of colour C: each attack set is computed once
// here and every later term works from the collected sets.
template <bool Traced, int C, int T>
inline void scan_type(const board_t* b, eval_scratch_t& e, colour_sums_t& sums, eval_trace_t* trace)
{
    bitboard_t set = b->piece_bb[T] & b->colour_bb[C];
    if (!set) return;
    const bitboard_t occ = b->occupied;
    bitboard_t attacked = 0;
    int n = 0, squares = 0, bonus = 0, ending = 0;
    do {
        int s = pop_lowest(set);
        bitboard_t a = piece_attacks(T, s, occ);
        attacked |= a;
        if constexpr (attacks_ignore_occupancy(T))
            squares += fixed_attack_count[T][s];
        else
            squares += popcount(a);
        bonus += colour_piece_square[C][T][s];
        ending += colour_piece_square_ending[C][T][s];
        n++;
        if constexpr (Traced) {
            const int sign = C == white ? 1 : -1;
            trace_add<Traced>(trace, ws::pst(T, relative_square[C][s]), sign);
            trace_add<Traced>(trace, ws::pst_ending(T, relative_square[C][s]), sign);
            trace_add<Traced>(trace, ws::MOBILITY + T,
                              sign * (attacks_ignore_occupancy(T) ? fixed_attack_count[T][s] : popcount(a)));
        }
    } while (set);
    trace_add<Traced>(trace, ws::VALUE + T, C == white ? n : -n);
    trace_add<Traced>(trace, ws::VALUE_ENDING + T, C == white ? n : -n);
    e.attack_sets[C][T] = attacked;
    e.attacked[C] |= attacked;
    if constexpr (is_officer(T)) {
        e.officer_attacks[C] |= attacked;
        e.officers_present[C] |= 1u << T;
    }
    e.count[C][T] = n;
    sums.pieces += n;
    sums.types++;
    sums.phase_weight += n * piece_weight[T];
    sums.mobility += squares * mobility_value[T];
    sums.material += n * material_value[T];
    sums.opening += bonus;
    sums.ending += ending + n * ending_value[T];
    if constexpr (is_officer(T)) sums.officer_weight += n * piece_weight[T];
}

// The piece loop over every type of colour C; White's sums are added to the totals,
// Black's subtracted.
template <bool Traced, int C, int... T>
inline void scan_all(const board_t* b, eval_scratch_t& e, eval_trace_t* trace, std::integer_sequence<int, T...>)
{
    colour_sums_t sums = {};
    (scan_type<Traced, C, T>(b, e, sums, trace), ...);
    e.pieces[C] = sums.pieces;
    e.types[C] = sums.types;
    e.phase_weight[C] = sums.phase_weight;
    const int sign = C == white ? 1 : -1;
    e.mobility = static_cast<int16_t>(e.mobility + sign * sums.mobility);
    e.material = static_cast<int16_t>(e.material + sign * sums.material);
    e.opening += sign * sums.opening;
    e.ending += sign * sums.ending;
    e.officer_weight += sums.officer_weight;
}

// Danger to a king of colour side on k (0..63) from the collected attack sets.
int danger(const board_t* b, int k, int side, const bitboard_t attack_sets[2][PIECE_TYPES])
{
    const int enemy = 1 - side;
    const bitboard_t trio = square_bit[k] | sideways_step[k];
    const bitboard_t ring = king_attacks[k];
    const bitboard_t front = side == white ? trio << 8 : trio >> 8;
    const bitboard_t zone = ring | (side == white ? trio << 16 : trio >> 16);

    int weight = 0;
    bitboard_t hostile = 0;
    for (int t = 0; t < PIECE_TYPES; t++) {
        if (attack_sets[enemy][t] & zone) {
            weight += piece_weight[t];
            hostile |= attack_sets[enemy][t];
        }
    }
    // Attacked ring squares count twice where no own piece defends them; the defenders are
    // only gathered when there is such a square.
    int ring_attacks = 0;
    if (const bitboard_t attacked_ring = hostile & ring) {
        bitboard_t covered = 0;
        for (int t = 0; t < PIECE_TYPES; t++) covered |= attack_sets[side][t];
        ring_attacks = popcount(attacked_ring) + popcount(attacked_ring & ~covered);
    }
    const bitboard_t own = b->colour_bb[side];
    const bitboard_t own_pawns = own & (b->piece_bb[PAWN] | b->piece_bb[HOPLITE]);
    int index = min_int(weight / 14, 4) + ring_attacks + popcount(front & ~own) + popcount(front & ~own_pawns) +
                square_rank[relative_square[side][k]];
    return king_danger[min_int(index, 40)];
}

// King term of a type-5 king of colour side on k, which may still castle to the g- or
// c-file: the danger where it stands, averaged with the better of that and the castled
// squares, scaled by the square of the enemy's phase weight. An absent king scores 0.
int castling_king_term(const board_t* b, int k, int side, const bitboard_t attack_sets[2][PIECE_TYPES], int enemy_phase)
{
    if (k >= NO_SQUARE) return 0;
    const int back = side == white ? 0 : 56;
    const bitboard_t king_home = square_bit[back + 4];
    const bitboard_t short_pair = king_home | square_bit[back + 7];
    const bitboard_t long_pair = king_home | square_bit[back];
    const bool can_short = (b->unmoved & short_pair) == short_pair;
    const bool can_long = (b->unmoved & long_pair) == long_pair;

    int cur = static_cast<int>(1.1 * danger(b, k, side, attack_sets));
    int alt = -16000;
    if (can_short) alt = danger(b, back + 6, side, attack_sets);
    if (can_long) {
        alt = max_int(alt, danger(b, back + 2, side, attack_sets));
        if (can_short) alt = static_cast<int>(1.1 * alt);
    }
    int best = max_int(cur, alt);
    return static_cast<int>(static_cast<int64_t>((cur + best) / 2) * enemy_phase * enemy_phase / 9216);
}

// Bonuses of Black's pawn-type pieces (type 6) for being passed and for standing beside
// or in front of each other; Black's point of view.
int hoplite_structure(const board_t* b)
{
    const bitboard_t hoplites = b->piece_bb[HOPLITE] & b->colour_bb[black];
    const bitboard_t white_pawns = b->piece_bb[PAWN] & b->colour_bb[white];
    int sum = 0;
    for (bitboard_t set = hoplites; set;) {
        int s = pop_lowest(set);
        const bitboard_t race = black_passed_mask[s];
        if (!(white_pawns & race)) {
            int q = 7 - (s >> 3);
            int bonus = q >= 4 ? 50 * q - 150 : 0;
            if (hoplite_attackers[s] & hoplites) bonus += 25;
            if (b->colour_bb[white] & race) bonus /= 4;
            if (b->colour_bb[black] & race) bonus /= 2;
            sum += bonus;
        }
        if ((sideways_step[s] | hoplite_attacks[s]) & hoplites) sum += 1;
    }
    return sum;
}

// Pieces in reserve count by how many back-rank pieces may still gate them: all of their
// value with five or more, an eighth per piece with fewer (two count as one).
template <bool Traced>
void holdings_material(const board_t* b, eval_scratch_t& e, eval_trace_t* trace)
{
    for (int c = white; c <= black; c++) {
        unsigned held = b->holdings[c] & ((1u << PIECE_TYPES) - 1);
        if (!held) continue;
        int k = popcount(b->unmoved & (c == white ? RANK_1_BB : RANK_8_BB));
        int f = k >= 5 ? 8 : k == 2 ? 1 : k;
        for (; held; held &= held - 1) {
            const int t = __builtin_ctz(held);
            if constexpr (Traced) trace->reserve_share[c][t] = static_cast<int8_t>(f);
            int amount = reserve_value[t] * f / 8;
            e.material += c == white ? amount : -amount;
        }
    }
}

// Material corrections after the piece loop, added to the 16-bit material sum in order:
// rooks and knights by the pawns left, the Spartan officers against White's heavy pieces,
// the bishop pair, White's pawns against the Hoplites, pawns and trades for the side ahead
// in the ending, and few pawns.
template <bool Traced>
void material_balance(eval_scratch_t& e, eval_trace_t* trace)
{
    int16_t& s = e.material;
    const int before = s;
    const int pawns = e.count[white][PAWN], hoplites = e.count[black][HOPLITE];
    const int rooks = e.count[white][ROOK], queens = e.count[white][QUEEN];

    s += (15 - 3 * pawns) * rooks;
    if (e.count[white][KNIGHT]) s += (pawns - 5) * 4;
    s -= (15 - 3 * hoplites) * e.count[black][ROOK];
    if (e.count[black][KNIGHT]) s -= (hoplites - 5) * 4;
    s += (8 - hoplites) * 2 * e.count[black][LIEUTENANT];
    s += (10 * (rooks + 2 * queens) - 16 - 3 * hoplites) * e.count[black][CAPTAIN];
    const int pair = (e.count[white][BISHOP] >= 2) - (e.count[black][BISHOP] >= 2);
    s += pair * (*weights)[ws::BISHOP_PAIR];
    trace_add<Traced>(trace, ws::BISHOP_PAIR, pair);

    // Spartan chess: White's pawns against the Hoplites.
    if (black_pawn_kind == pawn_hoplite) s += (5 * pawns - 40) * hoplites;

    // With few pieces left the side ahead likes pawns and trades.
    const int officers = e.pieces[white] + e.pieces[black] - pawns - hoplites;
    if (officers <= 5) {
        if (s > 0)
            s += 4 * (pawns + hoplites) - 2 * officers;
        else
            s += -4 * (pawns + hoplites) + 2 * officers;
    }

    // Few pawns.
    if (pawns <= 3) s += 5 * (pawns - 4) - (pawns == 0 ? 5 : 0);
    if (hoplites <= 3) s += 5 * (4 - hoplites) + (hoplites == 0 ? 5 : 0);
    trace_fixed<Traced>(trace, s - before - pair * (*weights)[ws::BISHOP_PAIR]);
}

// Every square of the files that hold a piece of the set.
inline bitboard_t file_fill(bitboard_t set)
{
    set |= set << 8;
    set |= set << 16;
    set |= set << 32;
    set |= set >> 8;
    set |= set >> 16;
    set |= set >> 32;
    return set;
}

// Rook-moving pieces on files free of pawns of either colour, added to the positional sum.
template <bool Traced>
void open_files(const board_t* b, eval_scratch_t& e, eval_trace_t* trace)
{
    const bitboard_t white_cover = e.pawn_files[white], black_cover = e.pawn_files[black];
    const bitboard_t movers = b->piece_bb[ROOK] | b->piece_bb[QUEEN] | b->piece_bb[GENERAL] | b->piece_bb[ROOK_KNIGHT];
    const bitboard_t open_movers = movers & ~(white_cover | black_cover);
    const int open = popcount(open_movers & b->colour_bb[white]) - popcount(open_movers & b->colour_bb[black]);
    e.positional += open * (*weights)[ws::OPEN_FILE];
    trace_add<Traced>(trace, ws::OPEN_FILE, open);
    // Half-open: none of the side's own pawn-type pieces on the file, an enemy one there.
    const int half_open = popcount(movers & b->colour_bb[white] & ~white_cover & black_cover) -
                          popcount(movers & b->colour_bb[black] & ~black_cover & white_cover);
    e.positional += half_open * (*weights)[ws::HALF_OPEN_FILE];
    trace_add<Traced>(trace, ws::HALF_OPEN_FILE, half_open);
}

// Passed, doubled and isolated pawn-type pieces of both sides, added to the positional sum.
// A piece is passed when no enemy pawn-type piece can stop it or take it on its way.
template <bool Traced>
void pawn_structure(const board_t* b, eval_scratch_t& e, eval_trace_t* trace)
{
    const eval_weights_t& w = *weights;
    const bitboard_t pawns[2] = {b->piece_bb[PAWN] & b->colour_bb[white], b->piece_bb[HOPLITE] & b->colour_bb[black]};
    int sum = 0, opening = 0, ending = 0;
    const bitboard_t kings[2] = {royal_pieces(b, white), royal_pieces(b, black)};
    for (int side = 0; side < 2; side++) {
        const bitboard_t own = pawns[side];
        if (!own) continue;
        const int sign = side == 0 ? 1 : -1;
        const bitboard_t* passed_mask = side == 0 ? white_passed_mask : black_passed_mask;
        for (bitboard_t set = own; set;) {
            const int s = pop_lowest(set);
            if (passed_mask[s] & pawns[1 - side]) continue;
            const int rank = side == 0 ? s >> 3 : 7 - (s >> 3);
            opening += sign * w[ws::passed(side, rank)];
            ending += sign * w[ws::passed_ending(side, rank)];
            trace_add<Traced>(trace, ws::passed(side, rank), sign);
            trace_add<Traced>(trace, ws::passed_ending(side, rank), sign);
            // In the ending the kings race for the square ahead, the more the further the piece is.
            const int ahead = side == 0 ? s + 8 : s - 8;
            const int steps = rank - 1;
            if (steps > 0) {
                // The square ahead taken, or empty and in the enemy's reach. A set position may
                // put a pawn on its last rank: the shift leaves no square ahead of it.
                const bitboard_t ahead_bit = side == 0 ? square_bit[s] << 8 : square_bit[s] >> 8;
                if (b->occupied & ahead_bit) {
                    ending += sign * steps * w[ws::PASSER_BLOCKED + side];
                    trace_add<Traced>(trace, ws::PASSER_BLOCKED + side, sign * steps);
                } else if (e.attacked[1 - side] & ahead_bit) {
                    ending += sign * steps * w[ws::PASSER_UNSAFE + side];
                    trace_add<Traced>(trace, ws::PASSER_UNSAFE + side, sign * steps);
                }
            }
            if (steps > 0 && kings[0] && kings[1]) {
                const int own_distance = steps * royal_distance(kings[side], ahead);
                const int enemy_distance = steps * royal_distance(kings[1 - side], ahead);
                ending += sign * (own_distance * w[ws::PASSER_OWN_KING] + enemy_distance * w[ws::PASSER_ENEMY_KING]);
                trace_add<Traced>(trace, ws::PASSER_OWN_KING, sign * own_distance);
                trace_add<Traced>(trace, ws::PASSER_ENEMY_KING, sign * enemy_distance);
            }
        }
        // Squares behind an own piece on its file (as seen from its side), and the files it holds.
        bitboard_t behind = side == 0 ? own >> 8 : own << 8;
        for (int step : {8, 16, 32}) behind |= side == 0 ? behind >> step : behind << step;
        const bitboard_t files = e.pawn_files[side];
        const bitboard_t beside = ((files & ~file_mask(0)) >> 1) | ((files & ~file_mask(7)) << 1);
        const int doubled = popcount(own & behind), isolated = popcount(own & ~beside);
        sum += sign * (doubled * w[ws::DOUBLED + side] + isolated * w[ws::ISOLATED + side]);
        trace_add<Traced>(trace, ws::DOUBLED + side, sign * doubled);
        trace_add<Traced>(trace, ws::ISOLATED + side, sign * isolated);
        // Defended by one of their own, and side by side with one.
        const int supported = popcount(own & e.attack_sets[side][side == 0 ? PAWN : HOPLITE]);
        const int phalanx = popcount(own & (((own & ~file_mask(0)) >> 1) | ((own & ~file_mask(7)) << 1)));
        sum += sign * (supported * w[ws::PAWN_SUPPORTED + side] + phalanx * w[ws::PAWN_PHALANX + side]);
        trace_add<Traced>(trace, ws::PAWN_SUPPORTED + side, sign * supported);
        trace_add<Traced>(trace, ws::PAWN_PHALANX + side, sign * phalanx);
    }
    e.positional = static_cast<int16_t>(e.positional + sum);
    e.opening += opening;
    e.ending += ending;
}

// Officers attacked by an enemy pawn-type piece, added to the positional sum.
template <bool Traced>
void pawn_threats(const board_t* b, eval_scratch_t& e, eval_trace_t* trace)
{
    const bitboard_t officers = officer_squares(b);
    bitboard_t by_white = e.attack_sets[white][PAWN] & officers & b->colour_bb[black];
    bitboard_t by_black = e.attack_sets[black][HOPLITE] & officers & b->colour_bb[white];
    if (!(by_white | by_black)) return;
    int sum = 0;
    while (by_white) {
        const int t = b->piece_on[pop_lowest(by_white)];
        sum += (*weights)[ws::PAWN_THREAT + t];
        trace_add<Traced>(trace, ws::PAWN_THREAT + t, 1);
    }
    while (by_black) {
        const int t = b->piece_on[pop_lowest(by_black)];
        sum -= (*weights)[ws::PAWN_THREAT + t];
        trace_add<Traced>(trace, ws::PAWN_THREAT + t, -1);
    }
    e.positional = static_cast<int16_t>(e.positional + sum);
}

// The squares from which an officer of type t attacks k, given the rook's and the bishop's
// attacks from k: piece_attacks(t, k, occupied) without recomputing the slides.
inline bitboard_t check_squares(int t, int k, bitboard_t orth, bitboard_t diag)
{
    switch (t) {
    case KNIGHT: return knight_attacks[k];
    case BISHOP: return diag;
    case ROOK: return orth;
    case QUEEN: return orth | diag;
    case GENERAL: return orth | king_attacks[k];
    case WARLORD: return diag | knight_attacks[k];
    case ROOK_KNIGHT: return orth | knight_attacks[k];
    default: return piece_attacks(t, k, 0);
    }
}

// Attacks on each royal piece's zone and the open files at it, added to the opening's sum
// (against the royal piece's side).
template <bool Traced>
void king_attacks_term(const board_t* b, eval_scratch_t& e, eval_trace_t* trace)
{
    const eval_weights_t& w = *weights;
    for (int side = 0; side < 2; side++) {
        const int enemy = 1 - side, sign = side == white ? -1 : 1;
        const bitboard_t own_cover = e.pawn_files[side];
        const bitboard_t safe = ~b->colour_bb[enemy] & ~e.attacked[side];
        for (bitboard_t royals = royal_pieces(b, side); royals;) {
            const int k = pop_lowest(royals);
            const bitboard_t trio = square_bit[k] | sideways_step[k];
            const bitboard_t zone = king_attacks[k] | (side == white ? trio << 16 : trio >> 16);
            // Safe checks: every officer's attacks are symmetric, so the squares from which a
            // piece of the type would attack k are those it attacks from k. The sliding parts
            // are computed once, and only when some officer reaches a safe square.
            bitboard_t orth = 0, diag = 0;
            if (e.officer_attacks[enemy] & safe) {
                orth = rook_attacks(k, b->occupied);
                diag = bishop_attacks(k, b->occupied);
            }
            int attacked = 0, types = 0, sum = 0;
            for (unsigned types_left = e.officers_present[enemy]; types_left; types_left &= types_left - 1) {
                const int t = __builtin_ctz(types_left);
                const bitboard_t reach = e.attack_sets[enemy][t];
                if (const int n = popcount(reach & zone)) {
                    attacked += n;
                    types++;
                    sum += n * w[ws::KING_ATTACK + t];
                    trace_add<Traced>(trace, ws::KING_ATTACK + t, sign * n);
                }
                if (reach & safe) {
                    if (const int n = popcount(check_squares(t, k, orth, diag) & reach & safe)) {
                        sum += n * w[ws::KING_CHECK + t];
                        trace_add<Traced>(trace, ws::KING_CHECK + t, sign * n);
                    }
                }
            }
            const int pressure = attacked * types;
            const int open = popcount(trio & ~own_cover);
            sum += pressure * w[ws::KING_PRESSURE] + open * w[ws::KING_OPEN];
            trace_add<Traced>(trace, ws::KING_PRESSURE, sign * pressure);
            trace_add<Traced>(trace, ws::KING_OPEN, sign * open);
            e.opening += sign * sum;
        }
    }
}

// Officers attacked by an enemy officer of lower value, and pieces the enemy attacks that
// their own side does not defend (royal pieces aside), against their side, added to the
// positional sum.
template <bool Traced>
void threats(const board_t* b, eval_scratch_t& e, eval_trace_t* trace)
{
    const eval_weights_t& w = *weights;
    const bitboard_t royal = b->piece_bb[KING] | b->piece_bb[SKING];
    const bitboard_t officers = officer_squares(b);
    int sum = 0;
    for (int side = 0; side < 2; side++) {
        const int enemy = 1 - side, sign = side == white ? -1 : 1;
        const bitboard_t own = b->colour_bb[side];
        for (bitboard_t set = own & officers & e.officer_attacks[enemy]; set;) {
            const int s = pop_lowest(set);
            const int t = b->piece_on[s];
            for (unsigned lesser = lesser_officers[t] & e.officers_present[enemy]; lesser; lesser &= lesser - 1) {
                if (e.attack_sets[enemy][__builtin_ctz(lesser)] & square_bit[s]) {
                    sum += sign * w[ws::THREAT_BY_LESSER + t];
                    trace_add<Traced>(trace, ws::THREAT_BY_LESSER + t, sign);
                    break;
                }
            }
        }
        for (bitboard_t set = own & ~royal & e.attacked[enemy] & ~e.attacked[side]; set;) {
            const int t = b->piece_on[pop_lowest(set)];
            sum += sign * w[ws::HANGING + t];
            trace_add<Traced>(trace, ws::HANGING + t, sign);
        }
    }
    e.positional = static_cast<int16_t>(e.positional + sum);
}

// The tapered terms blended by the phase, truncated towards zero, into the positional sum.
// The phase is the officers' piece weights on the board (pawn-type pieces and royal ones do
// not count), at most phase_full, which the full set of officers of normal chess makes.
template <bool Traced>
void taper(eval_scratch_t& e, eval_trace_t* trace)
{
    const int phase = min_int(e.officer_weight, phase_full);
    if constexpr (Traced) trace->phase = static_cast<int16_t>(phase);
    const int blended = (e.opening * phase + e.ending * (phase_full - phase)) / phase_full;
    e.positional = static_cast<int16_t>(e.positional + blended);
}

// Draw tendencies of bare material: which side can still win, and a material sum that
// shrinks where it rarely wins (two adjacent Spartan kings alone, a rook against a
// Lieutenant or Captain).
void draw_tendencies(const board_t* b, eval_scratch_t& e, bool can_win[2])
{
    int16_t& s = e.material;
    const bitboard_t black_royals = royal_pieces(b, black);
    if (e.pieces[black] == 2 && popcount(black_royals) == 2 &&
        distance(lowest_square(black_royals), lowest_square(black_royals & (black_royals - 1))) == 1) {
        s = 0;
        if (e.pieces[white] == 2 || (e.pieces[white] == 3 && !(b->piece_bb[ROOK] | b->piece_bb[QUEEN])))
            can_win[white] = false;
    }
    if (e.types[white] == 2 && e.count[white][ROOK] > 0 && e.types[black] == 2) {
        if (e.count[black][LIEUTENANT]) s /= 4;
        if (e.count[black][CAPTAIN]) s /= 4;
    }
    if (e.types[black] == 1 && e.types[white] == 2 && b->piece_bb[KNIGHT]) can_win[white] = false;
    if (e.types[white] == 1 && e.types[black] == 2 && b->piece_bb[KNIGHT]) can_win[black] = false;
    for (int c = white; c <= black; c++)
        if (e.pieces[c] == 2 && e.count[c][KNIGHT] + e.count[c][BISHOP] + e.count[c][LIEUTENANT] > 0)
            can_win[c] = false;
}

// Against a lone king: the winner's positional sum is the lone king's distance from the
// centre less eight per step between it and each of the winner's royal pieces.
void lone_king_term(const board_t* b, eval_scratch_t& e)
{
    const int loser = e.types[white] == 1 ? white : black, winner = 1 - loser;
    const int k = lowest_square(royal_pieces(b, loser));
    int mating = 0;
    if (k < NO_SQUARE) {
        mating = centre_distance[k];
        for (bitboard_t w = royal_pieces(b, winner); w;) mating -= 8 * distance(pop_lowest(w), k);
    }
    e.positional = static_cast<int16_t>(winner == white ? mating : -mating);
}

// King safety, White's point of view: each king's danger scaled by the attacking side's
// remaining material. The kings also come to the centre as the enemy's pieces go (added to
// the positional sum).
int king_safety(const board_t* b, eval_scratch_t& e, int& centre_moves)
{
    const int white_king = lowest_square(b->piece_bb[KING] & b->colour_bb[white]);
    const int white_term = castling_king_term(b, white_king, white, e.attack_sets, e.phase_weight[black]);

    const int64_t white_phase2 = static_cast<int64_t>(e.phase_weight[white]) * e.phase_weight[white];
    const bitboard_t spartan_kings = b->piece_bb[SKING] & b->colour_bb[black];
    int black_term = 0;
    int black_king = NO_SQUARE;
    if (!spartan_kings) {
        black_king = lowest_square(b->piece_bb[KING] & b->colour_bb[black]);
        black_term = castling_king_term(b, black_king, black, e.attack_sets, e.phase_weight[white]);
    } else if (!(spartan_kings & (spartan_kings - 1))) {
        int d = danger(b, lowest_square(spartan_kings), black, e.attack_sets);
        black_term = static_cast<int>(d * white_phase2 / 9216);
    } else {
        int k1 = lowest_square(spartan_kings);
        int k2 = lowest_square(spartan_kings & (spartan_kings - 1));
        int d = (danger(b, k1, black, e.attack_sets) + danger(b, k2, black, e.attack_sets)) / 4;
        black_term = static_cast<int>(d * white_phase2 / 9216);
    }

    int16_t& g = e.positional;
    const int before = g;
    if (white_king < NO_SQUARE) g += centre_bonus[white_king] * max_int(0, 96 - e.phase_weight[black]) / 96;
    if (black_king < NO_SQUARE) g -= centre_bonus[black_king] * max_int(0, 96 - e.phase_weight[white]) / 96;
    centre_moves = g - before;
    return white_term - black_term;
}

// Scales the total, White's point of view: a side that cannot win keeps only the
// positional sum; without pawns one major piece rarely beats more than a lone king; the
// fifty-move rule damps everything over its last twenty plies.
int16_t scale_total(const board_t* b, const eval_scratch_t& e, const bool can_win[2], int16_t total)
{
    if ((total > 0 && !can_win[white]) || (total < 0 && !can_win[black])) total = e.positional;

    if (e.count[white][PAWN] == 0 && e.count[black][HOPLITE] == 0) {
        auto majors = [&](int c) {
            int n = e.count[c][QUEEN] + e.count[c][ROOK] + e.count[c][GENERAL] + e.count[c][CAPTAIN] +
                    e.count[c][WARLORD] + e.count[c][ROOK_KNIGHT];
            return e.count[c][SKING] >= 2 ? n + e.count[c][SKING] : n;
        };
        if (total > 0 && e.types[black] > 1 && majors(white) <= 1)
            total /= 2;
        else if (total < 0 && e.types[white] > 1 && majors(black) <= 1)
            total /= 2;
    }

    if (b->fifty_counter > EVAL_FIFTY_FADE_FROM) total = static_cast<int16_t>(total * (101 - b->fifty_counter) / 20);
    return total;
}

}  // namespace

void eval_init(const eval_weights_t& w)
{
    // Step 1. King danger: a logistic of height 262.5 moved to pass through 0 at index 0.
    king_danger[0] = 0;
    for (int n = 1; n <= 64; n++)
        king_danger[n] = static_cast<int16_t>(16.530505964961584 - 262.5 / (1.0 + std::exp(-0.15 * (n - 18))));

    // Step 2. Piece weights from what a piece on e4 of an empty board attacks near it.
    const bitboard_t outer_block = square_block(E4, 2), inner_block = square_block(E4, 1);
    for (int t = 0; t < PIECE_TYPES; t++) {
        if (t == PAWN || t == HOPLITE) {
            piece_weight[t] = 1;
            continue;
        }
        bitboard_t a = attack_fn[t](E4, square_bit[E4]);
        int outer = popcount(a & outer_block), inner = popcount(a & inner_block);
        if (inner == outer || t == BISHOP || t == LIEUTENANT) inner = 0;
        if (t == LIEUTENANT || t == CAPTAIN) inner += 4;
        piece_weight[t] = outer + inner;
    }

    // Step 3. Square geometry.
    for (int s = 0; s < 64; s++) {
        int f = s & 7, r = s >> 3;
        relative_square[white][s] = s;
        relative_square[black][s] = s ^ 56;
        square_rank[s] = r;
        int df = 2 * f - 7, dr = 2 * r - 7;
        centre_distance[s] = 6 * ((df < 0 ? -df : df) + (dr < 0 ? -dr : dr));
    }

    // Step 4. The weights: values, mobility and the piece-square bonuses of each colour.
    weights = &w;
    for (int t = 0; t < PIECE_TYPES; t++) {
        material_value[t] = w[ws::VALUE + t];
        reserve_value[t] = w[ws::RESERVE + t];
        mobility_value[t] = w[ws::MOBILITY + t];
        ending_value[t] = w[ws::VALUE_ENDING + t];
        for (int s = 0; s < 64; s++) piece_square[t][s] = static_cast<int16_t>(w[ws::pst(t, s)]);
    }
    for (int c = white; c <= black; c++)
        for (int t = 0; t < PIECE_TYPES; t++)
            for (int s = 0; s < 64; s++) {
                colour_piece_square[c][t][s] = piece_square[t][relative_square[c][s]];
                colour_piece_square_ending[c][t][s] = static_cast<int16_t>(w[ws::pst_ending(t, relative_square[c][s])]);
            }

    // Step 5. The officers of lower value than each type.
    for (int t = 0; t < PIECE_TYPES; t++) {
        lesser_officers[t] = 0;
        for (int a : officer_types)
            if (piece_value[a] < piece_value[t]) lesser_officers[t] |= 1u << a;
    }

    // Step 6. The phase of the full set of officers of both sides of normal chess.
    phase_full = 2 * (2 * piece_weight[KNIGHT] + 2 * piece_weight[BISHOP] + 2 * piece_weight[ROOK] + piece_weight[QUEEN]);
}

int16_t king_danger_score(const game_t* game, int k, int side, const bitboard_t attack_sets[2][PIECE_TYPES])
{
    if (k < 0 || k >= NO_SQUARE) return 0;
    return static_cast<int16_t>(danger(&game->board, k, side == white ? white : black, attack_sets));
}

namespace {

// The evaluation assumes kings that a FEN text may leave out. Chosen behaviour for them: an
// absent king (White's type-5 king, Black's type-5 king when Black has no Spartan king)
// adds no king-safety and no centralisation term; in the lone-king branch, a loser
// without a royal piece gives a mating term of 0, and only the winner's royal pieces that
// are present count for the distance. No table is indexed with the square 64.
// White's point of view; with Traced, *trace receives what each weight contributes.
template <bool Traced>
int16_t evaluate_white(const board_t* b, eval_trace_t* trace)
{
    eval_scratch_t e = {};
    bool can_win[2] = {true, true};

    // Step 1. Material in reserve.
    holdings_material<Traced>(b, e, trace);

    // Step 2. The piece loop: attack sets, mobility, material, piece-square bonuses, counts.
    scan_all<Traced, white>(b, e, trace, std::make_integer_sequence<int, PIECE_TYPES>{});
    scan_all<Traced, black>(b, e, trace, std::make_integer_sequence<int, PIECE_TYPES>{});

    // Step 3. Material corrections, the pawns' and the Hoplites' structure, the open files,
    // the side to move's bonus, the threats on pieces, the attacks on the kings and the blend of
    // the tapered terms.
    material_balance<Traced>(e, trace);
    const int16_t structure =
        (*weights)[ws::HOPLITE_STRUCTURE] ? static_cast<int16_t>(hoplite_structure(b)) : static_cast<int16_t>(0);
    // White's pawn-type pieces are of type 0, Black's of type 6, in every variant.
    e.pawn_files[white] = file_fill(b->piece_bb[PAWN] & b->colour_bb[white]);
    e.pawn_files[black] = file_fill(b->piece_bb[HOPLITE] & b->colour_bb[black]);
    open_files<Traced>(b, e, trace);
    const int to_move = b->side_to_move == white ? 1 : -1;
    e.positional = static_cast<int16_t>(e.positional + to_move * (*weights)[ws::TEMPO]);
    trace_add<Traced>(trace, ws::TEMPO, to_move);
    pawn_structure<Traced>(b, e, trace);
    pawn_threats<Traced>(b, e, trace);
    threats<Traced>(b, e, trace);
    king_attacks_term<Traced>(b, e, trace);
    taper<Traced>(e, trace);

    // Step 4. Draw tendencies of bare material.
    const int16_t material = e.material;
    draw_tendencies(b, e, can_win);
    if (e.material != material) trace_nonlinear<Traced>(trace);

    // Step 5. The total: material, mobility and the positional sum, with the mating term
    // against a lone king or else the kings' safety and the Hoplites' structure.
    int16_t total;
    if (e.pieces[white] == 1 || e.pieces[black] == 1) {
        lone_king_term(b, e);
        trace_nonlinear<Traced>(trace);
        total = static_cast<int16_t>(e.material + e.mobility / 8 + e.positional);
    } else {
        int centre_moves = 0;
        const int danger_sum = king_safety(b, e, centre_moves);
        const int safety = danger_sum * (*weights)[ws::KING_SAFETY] / 64;
        if constexpr (Traced) trace->king_safety = danger_sum;
        trace_fixed<Traced>(trace, centre_moves - structure);
        total = static_cast<int16_t>(e.material + e.mobility / 8 + e.positional - structure + safety);
    }

    // Step 6. Scaling for drawish material and the fifty-move rule.
    const int16_t unscaled = total;
    total = scale_total(b, e, can_win, total);
    if (total != unscaled) trace_nonlinear<Traced>(trace);
    return total;
}

}  // namespace

int16_t evaluate(const game_t* game, int side)
{
    const int16_t total = evaluate_white<false>(&game->board, nullptr);
    // The side to move's point of view.
    return side == black ? static_cast<int16_t>(-total) : total;
}

int16_t evaluate_traced(const game_t* game, eval_trace_t* trace)
{
    *trace = eval_trace_t{};
    trace->linear = true;
    for (auto& colour : trace->reserve_share)
        for (int8_t& f : colour) f = -1;
    return evaluate_white<true>(&game->board, trace);
}

// ---------------------------------------------------------------------------
// The hand-set weights

namespace {

constexpr int32_t hand_set_mobility[PIECE_TYPES] = {8, 12, 12, 12, 2, 4, 8, 8, 8, 4, 4, 4, 4};

// Every piece but the kings and the rook-knight likes the centre; rooks the seventh rank;
// pawn-type pieces lose 30 on the rook files, except Black's diagonal movers, which are
// rewarded for advancing instead.
eval_weights_t hand_set(bool diagonal_black_pawns)
{
    eval_weights_t w{};
    for (int t = 0; t < PIECE_TYPES; t++) {
        w[ws::VALUE + t] = piece_value[t];
        w[ws::RESERVE + t] = piece_value[t];
        w[ws::MOBILITY + t] = hand_set_mobility[t];
    }
    for (int s = 0; s < 64; s++) {
        const int r = s >> 3, f = s & 7;
        const bool rook_file = f == 0 || f == 7;
        for (int t : {PAWN, KNIGHT, BISHOP, QUEEN, LIEUTENANT, CAPTAIN, GENERAL, WARLORD})
            w[ws::pst(t, s)] = centre_bonus[s];
        w[ws::pst(PAWN, s)] -= rook_file ? 30 : 0;
        w[ws::pst(ROOK, s)] = centre_bonus[s] + (r == 6 ? 5 : 0);
        w[ws::pst(HOPLITE, s)] = diagonal_black_pawns ? 6 * r : centre_bonus[s] - (rook_file ? 30 : 0);
    }
    w[ws::OPEN_FILE] = 5;
    w[ws::BISHOP_PAIR] = 25;
    w[ws::HOPLITE_STRUCTURE] = 1;
    // One value at every phase: the tapered terms' ending is their opening.
    for (int i = 0; i < 64 * PIECE_TYPES; i++) w[ws::PST_ENDING + i] = w[ws::PST + i];
    for (int i = 0; i < 16; i++) w[ws::PASSED_ENDING + i] = w[ws::PASSED + i];
    w[ws::KING_SAFETY] = 64;
    return w;
}

}  // namespace

const eval_weights_t hand_set_weights[EVAL_VARIANTS] = {hand_set(false), hand_set(true), hand_set(false),
                                                         hand_set(true)};
