/*
 * Turns a position into move lists by walking bitboards of pieces and their targets, and decides
 * which moves leave the mover's royal pieces out of check. Outside check, generate_piece_moves
 * appends pseudo-legal moves that are filtered later; in check, generate_evasions builds
 * candidates around the checkers and filters them itself. Gating variants are derived from plain
 * moves already in the list, so add_gating_moves has to run after the other generators. The
 * top-level generators reset the list, while generate_piece_moves and add_gating_moves append to
 * it. The perft functions count leaves through the same paths.
 */
#include "movegen.h"

#include <cstring>

namespace {

// Packs one lift and one put by hand instead of through build_move. The records start at bits 5
// and 16, so a move from square 12 holds 12 << 5 = 384 in its first record, which lands the 12 at
// bit 10, where move_origin reads it.
inline move_t quiet_move(int type, int side, int from, int to, move_t flags)
{
    return 1 | (1 << 2) | (static_cast<move_t>(make_record(type, side, from)) << 5) |
           (static_cast<move_t>(make_record(type, side, to)) << 16) | flags;
}

// Packs two lifts and one put at bits 5, 16 and 27. The mover must be the first lift and the
// victim the second: move_origin and move_mover_type read the first record, and is_en_passant
// compares the square of the second with the destination.
inline move_t capture_move(int type, int side, int from, int to, int victim, move_t flags)
{
    return 2 | (1 << 2) | (static_cast<move_t>(make_record(type, side, from)) << 5) |
           (static_cast<move_t>(make_record(victim, 1 - side, to)) << 16) |
           (static_cast<move_t>(make_record(type, side, to)) << 27) | flags;
}

// Quiet moves onto the empty targets, then captures onto the enemy targets, in square order.
inline void add_targets(movelist_t* list, const board_t* b, int type, int side, int from, bitboard_t quiet,
                        bitboard_t captures)
{
    while (quiet)
        movelist_add(list, quiet_move(type, side, from, pop_lowest(quiet), 0));
    while (captures) {
        int to = pop_lowest(captures);
        // The victim's type is copied into the move, so a list fits just the position it was
        // generated from.
        movelist_add(list, capture_move(type, side, from, to, b->piece_on[to], 0));
    }
}

// The en-passant square when a capture onto it is sound: empty, off the last ranks, with
// an enemy pawn on the victim square.
bitboard_t en_passant_target(const board_t* b, int side)
{
    int ep = b->ep_square, victim = b->ep_victim_square;
    // An ep_square of 0 means there is none. The ranks are excluded because add_pawn_moves treats
    // captures on a last rank as promotions, and en passant must not fall into that branch.
    if (!ep || (square_bit[ep] & (b->occupied | RANK_1_BB | RANK_8_BB)))
        return 0;
    bitboard_t pawns = (b->piece_bb[PAWN] | b->piece_bb[HOPLITE]) & b->colour_bb[1 - side];
    return (pawns & square_bit[victim]) ? square_bit[ep] : 0;
}

// The en-passant capture of the pawn (or Hoplite) of the given type on from.
inline move_t en_passant_move(const board_t* b, int type, int side, int from)
{
    int victim = b->ep_victim_square;
    // The victim stands on another square than the destination, so three different squares appear
    // in the records. That difference is what is_en_passant later recognises.
    unsigned recs[3] = {make_record(type, side, from), make_record(b->piece_on[victim], 1 - side, victim),
                        make_record(type, side, b->ep_square)};
    return build_move(2, 1, recs, 0);
}

// Appends the moves of one pawn type, chosen by type and not by side: PAWN uses the upward tables,
// HOPLITE the downward ones. Moves onto the last rank are made once per type in promos and with no
// plain version, so promos of 0 yields nothing there.
void add_pawn_moves(movelist_t* list, const board_t* b, int type, bitboard_t pawns, bitboard_t to_mask, int side,
                    unsigned promos)
{
    const bool up = type == PAWN;
    const bitboard_t* pushes = up ? pawn_pushes : hoplite_pushes;
    const bitboard_t* doubles = up ? pawn_double_steps : hoplite_double_steps;
    const bitboard_t* attacks = up ? pawn_attacks : hoplite_attacks;
    const bitboard_t last_rank = up ? RANK_8_BB : RANK_1_BB;
    const bitboard_t empty = ~b->occupied;
    const bitboard_t enemy = b->colour_bb[1 - side];
    const bitboard_t ep_bit = en_passant_target(b, side);

    // A capture-only target mask (the quiescence search's) leaves no push to look for.
    const bool pushes_wanted = (empty & to_mask) != 0;

    while (pawns) {
        int from = pop_lowest(pawns);
        bitboard_t push = 0;
        if (pushes_wanted) {
            push = pushes[from] & empty;
            for (bitboard_t d = doubles[from]; d;) {
                int to = pop_lowest(d);
                // The middle square is the mean of both ends: from 12 to 28 it is 20. A piece
                // there blocks the double step; whether the landing square is free is settled by
                // the mask after the loop.
                if (empty & square_bit[(from + to) / 2])
                    push |= square_bit[to];
            }
            push &= empty & to_mask;
        }
        bitboard_t capture = attacks[from] & (enemy | ep_bit) & to_mask;

        // Promotions: pushes first, then captures, each over the allowed types.
        for (bitboard_t p = push & last_rank; p;) {
            int to = pop_lowest(p);
            // Each pass takes the lowest set bit as the promotion type and types &= types - 1
            // clears it, so promotions come out in ascending type number. The mask drops bits that
            // are no piece type.
            for (unsigned types = promos & ((1u << PIECE_TYPES) - 1); types; types &= types - 1) {
                unsigned t = static_cast<unsigned>(__builtin_ctz(types));
                unsigned recs[2] = {make_record(type, side, from), make_record(t, side, to)};
                movelist_add(list, build_move(1, 1, recs, MOVE_IRREVERSIBLE));
            }
        }
        for (bitboard_t c = capture & last_rank & enemy; c;) {
            int to = pop_lowest(c);
            for (unsigned types = promos & ((1u << PIECE_TYPES) - 1); types; types &= types - 1) {
                unsigned t = static_cast<unsigned>(__builtin_ctz(types));
                unsigned recs[3] = {make_record(type, side, from), make_record(b->piece_on[to], 1 - side, to),
                                    make_record(t, side, to)};
                movelist_add(list, build_move(2, 1, recs, MOVE_IRREVERSIBLE));
            }
        }
        // The en-passant square is empty, so it is in neither of the two capture loops, which are
        // limited to enemy pieces. It needs this branch of its own.
        if (capture & ep_bit)
            movelist_add(list, en_passant_move(b, type, side, from));
        for (bitboard_t p = push & ~last_rank; p;) {
            int to = pop_lowest(p);
            move_t flags = MOVE_IRREVERSIBLE;
            // The flag is set for a square that the double-step table has and the single-step
            // table has not, so a target found in both counts as a single step.
            if ((doubles[from] & square_bit[to]) && !(pushes[from] & square_bit[to]))
                flags |= MOVE_DOUBLE_STEP;
            movelist_add(list, quiet_move(type, side, from, to, flags));
        }
        for (bitboard_t c = capture & ~last_rank & enemy; c;) {
            int to = pop_lowest(c);
            movelist_add(list, capture_move(type, side, from, to, b->piece_on[to], MOVE_IRREVERSIBLE));
        }
    }
}

// One castling: the squares both pieces leave and reach, the squares that must hold no piece, and
// the squares the enemy must not attack. The two sets differ on the long side: B1 must be empty
// for the rook to pass, but may be attacked.
struct castling_t {
    int king_from, corner, king_to, rook_to;
    bitboard_t empty, safe;
};

const castling_t castlings[2][2] = {
    {{E1, H1, G1, F1, square_bit[F1] | square_bit[G1], square_bit[E1] | square_bit[F1] | square_bit[G1]},
     {E1, A1, C1, D1, square_bit[B1] | square_bit[C1] | square_bit[D1],
      square_bit[C1] | square_bit[D1] | square_bit[E1]}},
    {{E8, H8, G8, F8, square_bit[F8] | square_bit[G8], square_bit[E8] | square_bit[F8] | square_bit[G8]},
     {E8, A8, C8, D8, square_bit[B8] | square_bit[C8] | square_bit[D8],
      square_bit[C8] | square_bit[D8] | square_bit[E8]}},
};

// Appends castlings that are fully checked here, including the attack test, so count_legal can
// count them without another test. The king's starting square is among the safe squares, which
// rules out castling while in check.
void add_castling(movelist_t* list, const board_t* b, bitboard_t kings, bitboard_t to_mask, int side)
{
    for (const castling_t& c : castlings[side]) {
        if (!(kings & square_bit[c.king_from]))
            continue;
        bitboard_t need_unmoved = square_bit[c.king_from] | square_bit[c.corner];
        if ((b->unmoved & need_unmoved) != need_unmoved)
            continue;
        if (!(b->colour_bb[side] & square_bit[c.corner]))
            continue;
        // Once the path is known to be empty it cannot meet a mask of enemy squares, so a
        // captures-only call gets no castling from the second test.
        if ((b->occupied & c.empty) || !(c.empty & to_mask))
            continue;
        bitboard_t reach = 0;
        for (bitboard_t s = c.safe; s;)
            reach |= attacker_reach[pop_lowest(s)];
        // Filling the safe squares shows attacks as they would fall on a king standing there. It
        // hides none of them: a ray stopped by one safe square has hit that square, and one hit is
        // enough to refuse the castling.
        bitboard_t occ = b->occupied | c.safe;
        bool attacked = false;
        for (bitboard_t e = b->colour_bb[1 - side] & reach; e && !attacked;) {
            int s = pop_lowest(e);
            attacked = (piece_attacks(b->piece_on[s], s, occ) & c.safe) != 0;
        }
        if (attacked)
            continue;
        // The type is read from the board, so the records carry whatever own piece stands unmoved
        // on the corner.
        int rook_type = b->piece_on[c.corner];
        unsigned recs[4] = {make_record(KING, side, c.king_from), make_record(rook_type, side, c.corner),
                            make_record(KING, side, c.king_to), make_record(rook_type, side, c.rook_to)};
        movelist_add(list, build_move(2, 2, recs, MOVE_IRREVERSIBLE));
    }
}

// Pieces of the side pinned against the royal piece on r (exactly one piece between r
// and an aligned enemy slider).
bitboard_t pinned_against(const board_t* b, int r, int side)
{
    bitboard_t enemy = b->colour_bb[1 - side];
    bitboard_t sliders = (enemy & diagonal_sliders(b) & bishop_empty[r]) | (enemy & orthogonal_sliders(b) & rook_empty[r]);
    bitboard_t pinned = 0;
    while (sliders) {
        int s = pop_lowest(sliders);
        // Both ends are masked out so that just the pieces in between count. With a rook on e8 and
        // the royal piece on e1, a single piece on e4 is pinned; a second one on e6 makes two
        // blockers and pins neither.
        bitboard_t blockers = between[r][s] & b->occupied & ~square_bit[r] & ~square_bit[s];
        if (blockers && !(blockers & (blockers - 1)))
            pinned |= blockers;
    }
    // A lone blocker may be an enemy piece, which is no pin for this side, so the colour is
    // applied at the end.
    return pinned & b->colour_bb[side];
}

// Types that attack along a ray. A check by one of them may also be answered by stepping between;
// other checkers can just be captured or avoided.
constexpr unsigned SLIDER_TYPES = type_set({QUEEN, ROOK, GENERAL, BISHOP, WARLORD, ROOK_KNIGHT});

// Whether an enemy piece attacks s when s is occupied.
bool square_attacked_after(const board_t* b, int s, bitboard_t enemy, bitboard_t occ)
{
    // The tables pick out pieces that could reach s on an empty board or by a short step or leap.
    // The loop below then asks piece_attacks about each candidate with the real occupancy, and
    // stops at the first hit.
    bitboard_t cand = (enemy & orthogonal_sliders(b) & rook_empty[s]) | (enemy & diagonal_sliders(b) & bishop_empty[s]) |
                      (enemy & king_area2[s]) |
                      (enemy & knight_leapers(b) & knight_attacks[s]);
    occ |= square_bit[s];
    while (cand) {
        int e = pop_lowest(cand);
        if (piece_attacks(b->piece_on[e], e, occ) & square_bit[s])
            return true;
    }
    return false;
}

// Keeps only the legal moves of the list, in order. With several royal pieces a royal
// move can be produced twice (as an escape and as a capture or block for the other
// royal piece); the later copy goes.
void keep_legal(movelist_t* list, const board_t* b, bool dedupe)
{
    int n = 0;
    for (int i = 0; i < list->count; i++) {
        move_t m = list->moves[i];
        bool seen = false;
        for (int k = 0; dedupe && k < n && !seen; k++)
            seen = list->moves[k] == m;
        // Compacts in place: n never exceeds i, so a kept move is written over an entry that has
        // already been read. Duplicates are sought among the kept moves alone; a repeated illegal
        // move simply fails the test again.
        if (!seen && move_is_legal(b, m))
            list->moves[n++] = m;
    }
    list->count = n;
}

}  // namespace

// Plays the records on a copy, so b stays untouched and no unmake is needed. The move must belong
// to the side to move, because that is the side whose check is tested.
bool move_is_legal(const board_t* b, move_t m)
{
    board_t copy = *b;
    int side = b->side_to_move;
    // The gated piece is the last put record and is left out of the count. A gated capture has two
    // lifts and two puts, of which one put is played; a gated castling has three puts, of which
    // two are played.
    int n_lift = move_n_lift(m), n_put = move_n_put(m) - (move_from_holdings(m) ? 1 : 0);
    for (int k = 0; k < n_lift; k++) {
        unsigned r = move_record(m, k);
        toggle_piece(&copy, record_type(r), record_colour(r), record_square(r));
    }
    for (int k = n_lift; k < n_lift + n_put; k++) {
        unsigned r = move_record(m, k);
        toggle_piece(&copy, record_type(r), record_colour(r), record_square(r));
        // Attack tests look up a piece's type by its square, so the landing square has to name the
        // new piece, above all after a capture or a promotion.
        copy.piece_on[record_square(r)] = static_cast<uint8_t>(record_type(r));
    }
    return !side_in_check(&copy, side);
}

bitboard_t rights_in_force(const board_t* b, bitboard_t unmoved)
{
    bitboard_t rights = 0;
    for (int side = white; side <= black; side++) {
        const bitboard_t own = b->colour_bb[side];
        for (const castling_t& c : castlings[side]) {
            const bitboard_t pair = square_bit[c.king_from] | square_bit[c.corner];
            // The pair is added whole or not at all: an unmoved king without an own unmoved piece
            // on that corner adds nothing here. Both pieces are looked up on the board besides
            // their unmoved bits.
            if ((unmoved & pair) == pair && (b->piece_bb[KING] & own & square_bit[c.king_from]) &&
                (own & square_bit[c.corner]))
                rights |= pair;
        }
        // While the side holds pieces, every unmoved own piece on its back rank may still gate, so
        // its bit matters even if no castling is left.
        if (b->holdings[side])
            rights |= unmoved & own & (side == white ? RANK_1_BB : RANK_8_BB);
    }
    return rights;
}

bool en_passant_possible(const board_t* b)
{
    const int side = b->side_to_move;
    const bitboard_t target = en_passant_target(b, side);
    if (!target)
        return false;
    for (int k = 0; k < 2; k++) {
        const int type = k == 0 ? PAWN : HOPLITE;
        const bitboard_t* attacks = k == 0 ? pawn_attacks : hoplite_attacks;
        for (bitboard_t pawns = b->piece_bb[type] & b->colour_bb[side]; pawns;) {
            int from = pop_lowest(pawns);
            // Legal or not: XBoard and Fairy-Stockfish count a capture that would expose the
            // king as a right too, and a claim must never come before theirs.
            if (attacks[from] & target)
                return true;
        }
    }
    return false;
}

// Appends pseudo-legal moves group by group, and that order is the order of the list. A type may
// appear in two groups that share its work: the queen gets rook lines in group 1 and bishop lines
// in group 2. Pieces outside side's colour are dropped from from_mask, so callers may pass wide
// masks.
void generate_piece_moves(movelist_t* list, const game_t* game, bitboard_t from_mask, bitboard_t to_mask, int side,
                          unsigned promo_mask)
{
    const board_t* b = &game->board;
    const bitboard_t own = b->colour_bb[side], enemy = b->colour_bb[1 - side], occ = b->occupied;
    const bitboard_t empty_targets = ~occ & to_mask, enemy_targets = enemy & to_mask;
    const bitboard_t movers = from_mask & own;
    const bitboard_t* bb = b->piece_bb;

    // Group 1. Orthogonal sliders.
    for (bitboard_t set = movers & (bb[QUEEN] | bb[ROOK] | bb[GENERAL] | bb[ROOK_KNIGHT]); set;) {
        int from = pop_lowest(set);
        bitboard_t a = rook_attacks(from, occ);
        add_targets(list, b, b->piece_on[from], side, from, a & empty_targets, a & enemy_targets);
    }
    // Group 2. Diagonal sliders.
    for (bitboard_t set = movers & (bb[WARLORD] | bb[BISHOP] | bb[QUEEN]); set;) {
        int from = pop_lowest(set);
        bitboard_t a = bishop_attacks(from, occ);
        add_targets(list, b, b->piece_on[from], side, from, a & empty_targets, a & enemy_targets);
    }
    // Group 3. Knight leapers.
    for (bitboard_t set = movers & knight_leapers(b); set;) {
        int from = pop_lowest(set);
        bitboard_t a = knight_attacks[from];
        add_targets(list, b, b->piece_on[from], side, from, a & empty_targets, a & enemy_targets);
    }
    // Group 4. The General's diagonal steps.
    for (bitboard_t set = movers & bb[GENERAL]; set;) {
        int from = pop_lowest(set);
        bitboard_t a = ferz_steps[from];
        add_targets(list, b, GENERAL, side, from, a & empty_targets, a & enemy_targets);
    }
    // Group 5. Lieutenants: the sideways step does not capture.
    for (bitboard_t set = movers & bb[LIEUTENANT]; set;) {
        int from = pop_lowest(set);
        add_targets(list, b, LIEUTENANT, side, from, (lieutenant_moves[from] | sideways_step[from]) & empty_targets,
                    lieutenant_moves[from] & enemy_targets);
    }
    // Group 6. Captains.
    for (bitboard_t set = movers & bb[CAPTAIN]; set;) {
        int from = pop_lowest(set);
        bitboard_t a = captain_moves[from];
        add_targets(list, b, CAPTAIN, side, from, a & empty_targets, a & enemy_targets);
    }
    // Group 7. Kings of both royal types.
    for (bitboard_t set = movers & (bb[KING] | bb[SKING]); set;) {
        int from = pop_lowest(set);
        bitboard_t a = king_attacks[from];
        add_targets(list, b, b->piece_on[from], side, from, a & empty_targets, a & enemy_targets);
    }
    // Group 8. Pawns of both directions.
    if (movers & (bb[PAWN] | bb[HOPLITE])) {
        // Three limits meet here: the caller's mask, the variant's types for this side, and the
        // number of Spartan kings. x & (x - 1) is nonzero when at least two bits are set, so with
        // two such kings on the board a third cannot be made.
        unsigned promos = promo_mask & promotion_types[side];
        if (bb[SKING] & (bb[SKING] - 1))
            promos &= ~(1u << SKING);
        add_pawn_moves(list, b, PAWN, movers & bb[PAWN], to_mask, side, promos);
        add_pawn_moves(list, b, HOPLITE, movers & bb[HOPLITE], to_mask, side, promos);
    }
    // Group 9. Castling.
    if (movers & bb[KING] & b->unmoved)
        add_castling(list, b, movers & bb[KING] & b->unmoved, to_mask, side);
}

// Adds, for every type held, a copy of each plain move that vacates an unmoved back-rank square,
// with the held piece placed on that square. The moves in the list must be side's own.
void add_gating_moves(movelist_t* list, const game_t* game, int side)
{
    const board_t* b = &game->board;
    bitboard_t gate = (side == white ? RANK_1_BB : RANK_8_BB) & b->unmoved;
    unsigned held = b->holdings[side];
    if (!gate || !held)
        return;
    const move_t flags = MOVE_FROM_HOLDINGS | MOVE_IRREVERSIBLE;
    // The count is taken before anything is appended, so the loop does not run into its own
    // output.
    int n = list->count;
    for (int i = 0; i < n; i++) {
        move_t m = list->moves[i];
        if (move_from_holdings(m))
            continue;
        int origin = move_origin(m);
        if (gate & square_bit[origin])
            for (int t = 0; t < PIECE_TYPES; t++)
                if (held & (1u << t))
                    movelist_add(list, add_put_record(m, make_record(t, side, origin)) | flags);
        // A plain castling vacates two squares, so the corner gets variants as well: with two
        // types held, one castling yields up to four. Such a move has five records, 55 bits from
        // bit 5 to bit 59, which stays below the flag at bit 61.
        if (move_n_lift(m) == 2 && move_n_put(m) == 2) {
            int corner = record_square(lift_record(m, 1));
            if (gate & square_bit[corner])
                for (int t = 0; t < PIECE_TYPES; t++)
                    if (held & (1u << t))
                        movelist_add(list, add_put_record(m, make_record(t, side, corner)) | flags);
        }
    }
}

void generate_moves(movelist_t* list, const game_t* game, int side)
{
    list->count = list->next = 0;
    if (game->board.in_check) {
        // The evasion list is already legal and already holds its gating variants. Going on to the
        // code below would add those variants a second time.
        generate_evasions(list, game, side);
        return;
    }
    generate_piece_moves(list, game, ALL_SQUARES, ALL_SQUARES, side, promo_all);
    if (game->board.holdings[side])
        add_gating_moves(list, game, side);
}

void generate_tactical(movelist_t* list, const game_t* game, int side)
{
    const board_t* b = &game->board;
    list->count = list->next = 0;
    generate_piece_moves(list, game, ALL_SQUARES, b->colour_bb[1 - side], side, promo_tactical);
    // Promotions without capture: only pawns one step from their last rank can make them.
    bitboard_t promoting = (b->piece_bb[PAWN] & rank_mask(6)) | (b->piece_bb[HOPLITE] & rank_mask(1));
    // The enemy squares are taken out of the target mask because the first call has already made
    // the promotions that capture there.
    if (promoting & b->colour_bb[side])
        generate_piece_moves(list, game, promoting, (RANK_1_BB | RANK_8_BB) & ~b->colour_bb[1 - side], side,
                             promo_tactical);
    if (b->holdings[side])
        add_gating_moves(list, game, side);
}

// Collects candidates around each royal piece in turn and lets keep_legal decide at the end, so
// the steps may propose too much but must not miss a legal move. Two sets are shared by the steps:
// resolve gathers the squares that answer a single check, and pinned the pieces that step 5 leaves
// out.
void generate_evasions(movelist_t* list, const game_t* game, int side)
{
    const board_t* b = &game->board;
    list->count = list->next = 0;
    const bitboard_t own = b->colour_bb[side], enemy = b->colour_bb[1 - side], occ = b->occupied;
    const bitboard_t royals = royal_pieces(b, side);
    bitboard_t pinned = 0, resolve = 0;

    for (bitboard_t rset = royals; rset;) {
        int r = pop_lowest(rset);
        // Step 1. Checkers of this royal piece.
        bitboard_t checkers = 0;
        for (bitboard_t e = enemy & attacker_reach[r]; e;) {
            int s = pop_lowest(e);
            if (piece_attacks(b->piece_on[s], s, occ) & square_bit[r])
                checkers |= square_bit[s];
        }
        // Step 2. Pins against it.
        bitboard_t pins_r = pinned_against(b, r, side);
        pinned |= pins_r;
        // Step 3. Captures and interpositions for a single check.
        if (!(checkers & (checkers - 1))) {
            // This block is skipped for two or more checkers, since one capture or block cannot
            // answer both; the royal piece then has to move. For a rook on e8 checking on e1 the
            // targets are e8 and the squares e2 to e7.
            bitboard_t targets = checkers;
            int c = lowest_square(checkers);
            if (checkers && (SLIDER_TYPES & (1u << b->piece_on[c])))
                targets |= between[r][c];
            resolve |= targets;
            bitboard_t others = royals & ~square_bit[r];
            if (others && targets) {
                // Another royal piece can also capture the checker or block for r. Step 5 excludes
                // royal pieces, so this is done here, and the same move may come up again in step
                // 4 of that other piece.
                generate_piece_moves(list, game, others & ~pins_r, targets, side, 0);
                bitboard_t pins_others = 0;
                for (bitboard_t o = others; o;)
                    pins_others |= pinned_against(b, pop_lowest(o), side);
                // A piece pinned against another royal piece is left out of step 5 but may still
                // answer the check of r, so it is tried here unless it is pinned against r too.
                generate_piece_moves(list, game, pins_others & ~pins_r & ~royals, targets, side, promo_all);
                pinned |= pins_others;
            }
        }
        // Step 4. Moves of the royal piece itself.
        bitboard_t steps = king_attacks[r] & ~own;
        for (bitboard_t ch = checkers; ch;) {
            int c = pop_lowest(ch);
            // The royal piece is lifted from r so that a slider's ray runs on through its square.
            // With a rook on e8 checking on e4, this removes e3, which the test below would miss
            // because it still sees a piece on e4.
            steps &= ~piece_attacks(b->piece_on[c], c, occ & ~square_bit[r]);
        }
        for (bitboard_t s = steps; s;) {
            int to = pop_lowest(s);
            if (square_attacked_after(b, to, enemy, occ))
                steps &= ~square_bit[to];
        }
        if (steps)
            generate_piece_moves(list, game, square_bit[r], steps, side, 0);
    }

    // Step 5. Captures of the checker and interpositions by the other pieces.
    if (resolve)
        generate_piece_moves(list, game, ~(royals | pinned), resolve, side, promo_all);

    // Step 6. A lone Spartan king may be joined by a second King through promotion.
    if (royals && !(royals & (royals - 1)) && (royals & b->piece_bb[SKING]) &&
        (promotion_types[side] & (1u << SKING)) && !(b->piece_bb[SKING] & (b->piece_bb[SKING] - 1))) {
        // The new king need not touch the checker, so promotions on squares outside resolve count
        // as well. Step 5 could not produce those, and keep_legal decides whether the second king
        // really ends the check.
        const bool up = side == white;
        bitboard_t pawns = own & b->piece_bb[up ? PAWN : HOPLITE] & (up ? rank_mask(6) : rank_mask(1));
        const bitboard_t* pushes = up ? pawn_pushes : hoplite_pushes;
        const bitboard_t* attacks = up ? pawn_attacks : hoplite_attacks;
        const int type = up ? PAWN : HOPLITE;
        while (pawns) {
            int from = pop_lowest(pawns);
            // Unpinned pawns already reached the target squares in step 5.
            bitboard_t covered = (pinned & square_bit[from]) ? 0 : resolve;
            // Squares in covered are skipped because step 5 has already made the promotions there,
            // the one to SKING included. A pinned pawn was not in step 5, so nothing is covered
            // for it.
            bitboard_t to_set = ((pushes[from] & ~occ) | (attacks[from] & enemy)) & ~covered & ~own;
            while (to_set) {
                int to = pop_lowest(to_set);
                if (enemy & square_bit[to]) {
                    unsigned recs[3] = {make_record(type, side, from), make_record(b->piece_on[to], 1 - side, to),
                                        make_record(SKING, side, to)};
                    movelist_add(list, build_move(2, 1, recs, MOVE_IRREVERSIBLE));
                } else {
                    unsigned recs[2] = {make_record(type, side, from), make_record(SKING, side, to)};
                    movelist_add(list, build_move(1, 1, recs, MOVE_IRREVERSIBLE));
                }
            }
        }
    }

    // Step 7. En passant of a checking pawn (its square is not among the targets).
    bitboard_t ep_bit = en_passant_target(b, side);
    // If the en-passant square itself blocks the check it is part of resolve, and step 5 has
    // handled it.
    if (ep_bit && !(ep_bit & resolve)) {
        // A separate list is used because the target mask also lets in pawn pushes onto the empty
        // en-passant square; the filter below copies just the en-passant captures. Its count must
        // start at 0, since generate_piece_moves appends.
        movelist_t ep_moves;
        ep_moves.count = 0;
        generate_piece_moves(&ep_moves, game, b->piece_bb[PAWN] | b->piece_bb[HOPLITE], ep_bit, side, promo_all);
        for (int i = 0; i < ep_moves.count; i++)
            if (is_en_passant(ep_moves.moves[i]))
                movelist_add(list, ep_moves.moves[i]);
    }

    // The search trusts this list: keep only legal moves, then add gating variants
    // (legal exactly when their plain move is).
    keep_legal(list, b, (royals & (royals - 1)) != 0);
    if (b->holdings[side])
        add_gating_moves(list, game, side);
}

void generate_legal_moves(movelist_t* list, const game_t* game, int side)
{
    generate_moves(list, game, side);
    // Evasions have been filtered already. Otherwise the gating variants are in the list too, and
    // move_is_legal judges each as its plain move, so a plain move and its variants stay or go
    // together.
    if (!game->board.in_check)
        keep_legal(list, &game->board, false);
}

// Promotions and gating variants share both squares with other moves, so the first match may be
// one of several; a promotion gives the lowest type number generated. Castling is found by the
// square the king reaches. A null list gives -1.
int find_move(const movelist_t* list, int from, int to)
{
    if (!list)
        return -1;
    for (int i = 0; i < list->count; i++)
        if (move_origin(list->moves[i]) == from && move_destination(list->moves[i]) == to)
            return i;
    return -1;
}

namespace {

// Legal moves of a list of a position not in check, counted without making them when the
// side has one royal piece: a royal step must land on an unattacked square, an unpinned
// piece cannot expose it, castling was checked when generated.
uint64_t count_legal(game_t* game, const movelist_t* list)
{
    const board_t* b = &game->board;
    const int side = b->side_to_move;
    const bitboard_t royals = royal_pieces(b, side);
    uint64_t nodes = 0;
    // With no royal piece or several, the test by a single square does not apply, so each move is
    // made, judged by move_was_legal and taken back.
    if (!royals || (royals & (royals - 1))) {
        for (int i = 0; i < list->count; i++) {
            make_move(game, list->moves[i]);
            nodes += move_was_legal(game, list->moves[i]);
            unmake_move(game);
        }
        return nodes;
    }
    const int k = lowest_square(royals);
    const bitboard_t pinned = pinned_against(b, k, side);
    const bitboard_t enemy = b->colour_bb[1 - side];
    for (int i = 0; i < list->count; i++) {
        move_t m = list->moves[i];
        int from = move_origin(m), to = move_destination(m);
        if (from == k) {
            // The king is removed from the occupancy so that it does not shield the square behind
            // it, and a piece captured on the target no longer counts as an attacker.
            nodes += is_castling(m) || !square_attacked(b, to, enemy & ~square_bit[to], b->occupied ^ square_bit[k]);
        } else if (is_en_passant(m) || (pinned & square_bit[from])) {
            // Leapers can jump past a pinner, so pinned pieces get the full test.
            nodes += move_is_legal(b, m);
        } else {
            nodes++;
        }
    }
    return nodes;
}

}  // namespace

// Makes each move before judging it, because move_was_legal reads the position after the move.
// Perft and this function call each other: depth 3 comes back here at depth 2, and depth 1 is then
// counted in perft. Called directly with depth 1, it adds perft(0) = 1 per legal move.
uint64_t perft_divide(game_t* game, int depth, divide_hook_t each, void* context)
{
    movelist_t list;
    generate_moves(&list, game, game->board.side_to_move);
    const bool trusted = game->board.in_check;  // in check, the generator makes only legal moves
    uint64_t nodes = 0;
    for (int i = 0; i < list.count; i++) {
        move_t m = list.moves[i];
        make_move(game, m);
        if (trusted || move_was_legal(game, m)) {
            uint64_t n = perft(game, depth - 1);
            if (each)
                each(m, n, context);
            nodes += n;
        }
        // Runs for illegal moves as well, since those have been made too; skipping it would leave
        // the board wrong for the next move in the list.
        unmake_move(game);
    }
    return nodes;
}

uint64_t perft(game_t* game, int depth)
{
    // A depth of 0 or less is a single leaf, the position itself.
    if (depth <= 0)
        return 1;
    if (depth > 1)
        return perft_divide(game, depth, nullptr, nullptr);
    // The last ply counts the legal moves without making them.
    movelist_t list;
    generate_moves(&list, game, game->board.side_to_move);
    // In check the generator returns legal moves only, so the length of the list is the answer.
    if (game->board.in_check)
        return static_cast<uint64_t>(list.count);
    return count_legal(game, &list);
}
