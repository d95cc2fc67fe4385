#include "search.h"

#include <cmath>
#include <cstdlib>

#include "evaluate.h"
#include "search_params.h"
#include "see.h"
#include "threads.h"

// ---------------------------------------------------------------------------
// Shared search state

bool search_should_stop(game_t* game)
{
    // The limit counts the helpers' moves too (only the main thread's record has one); they
    // publish theirs in steps, so the sum may pass the limit between two nodes. The main
    // thread's own count may pass it too: a node that ends before its stop test (a draw, a
    // table cut) has been counted by its parent, so an equality test could miss the limit
    // for good and a "go nodes" search would not end.
    if (game->node_limit && game->moves_searched + threads_moves_now() >= game->node_limit)
        game->search_aborted = true;
    // The interface's waiting lines first (they may stop the search), then the clock. Only
    // the main thread's record has these hooks; a helper stops by its record's flag, and
    // publishes its counts here (and stops by itself at the node limit).
    if ((game->nodes_visited & (POLL_INTERVAL - 1)) == 0) {
        if (tt_writer) {
            threads_poll(game);
        } else {
            threads_publish_main(game->moves_searched);
            if (threads_goal_reached())
                game->search_aborted = true;  // a helper completed the depth limit
            else if (game->input_hook && game->input_hook(game))
                game->search_aborted = true;
            else if (game->time_up_check && game->time_up_check(game))
                game->search_aborted = true;
        }
    }
    return game->search_aborted;
}

void open_row(game_t* game, int row, int qplies)
{
    game->pv_len[row] = row;
    game->pv_qdepth[row] = qplies;
    game->pv_from_table[row] = 0;
}

void take_child_line(game_t* game, int row, move_t m)
{
    game->pv[row][row] = m;
    int end = game->pv_len[row + 1];
    for (int k = row + 1; k < end; k++)
        game->pv[k][row] = game->pv[k][row + 1];
    game->pv_len[row] = end > row ? end : row + 1;
    game->pv_qdepth[row] = game->pv_qdepth[row + 1];
    game->pv_from_table[row] = game->pv_from_table[row + 1];
}

// ---------------------------------------------------------------------------
// Move ordering and the history tables

namespace {

inline int history_row(move_t m)
{
    unsigned mover = lift_record(m, 0);
    return record_colour(mover) * 16 + record_type(mover);
}

// The continuation-history table of the move `back` plies before the current position;
// null at the start of the history and after a null move.
inline int16_t (*continuation_of(game_t* game, uint64_t back))[64][PIECE_SLOTS][64]
{
    if (game->ply < back)
        return nullptr;
    move_t m = game->move_history[game->ply - back];
    if (m == 0)
        return nullptr;
    return &game->continuation[piece_slot(m)];
}

inline int16_t* continuation_entry(game_t* game, uint64_t back, move_t m)
{
    auto table = continuation_of(game, back);
    return table ? &(*table)[move_destination(game->move_history[game->ply - back])][piece_slot(m)][move_destination(m)]
                 : nullptr;
}

// Moves an entry towards +-HISTORY_LIMIT by delta, the less the closer it is already.
template <typename T>
inline void apply_gravity(T& entry, int delta)
{
    int e = entry;
    e += delta - e * (delta < 0 ? -delta : delta) / HISTORY_LIMIT;
    entry = static_cast<T>(e);
}

}  // namespace

int quiet_history(game_t* game, move_t m)
{
    int h = game->history[history_row(m)][move_destination(m)];
    for (uint64_t back = 1; back <= 2; back++)
        if (const int16_t* e = continuation_entry(game, back, m))
            h += *e;
    return h;
}

int capture_history_of(const game_t* game, move_t m)
{
    return game->capture_history[piece_slot(m)][move_destination(m)][record_type(lift_record(m, 1))];
}

move_t counter_move_of(const game_t* game)
{
    if (game->ply == 0)
        return 0;
    move_t prev = game->move_history[game->ply - 1];
    return prev ? game->counter_move[piece_slot(prev)][move_destination(prev)] : 0;
}

void score_moves(game_t* game, movelist_t* list, move_t hash_move, int ply)
{
    const board_t* b = &game->board;
    const bool in_check = game->check_history[game->ply] != 0;
    const move_t counter = counter_move_of(game);
    for (int i = 0; i < list->count; i++) {
        move_t m = list->moves[i];
        int score;
        if (m == hash_move) {
            score = 16000;
        } else if (m == game->mate_killer[ply]) {
            score = 15900;
        } else if (is_promotion(m)) {
            score = 1350 + piece_value[record_type(put_record(m, 0))];
        } else if (is_capture(m)) {
            // By the exchange, and among equal exchanges by how often such a capture cut.
            int v = static_exchange(game, m);
            int h = capture_history_of(game, m) / 1024;
            score = v <= 0 ? (v + h < 0 ? v + h : 0) : 1300 + (v + h > 0 ? v + h : 1);
        } else if (m == game->killer_primary[ply]) {
            score = 1300;
        } else if (m == game->killer_secondary[ply]) {
            score = 1290;
        } else if (ply >= 3 && m == game->killer_primary[ply - 2]) {
            score = 1280;
        } else if (ply >= 3 && m == game->killer_secondary[ply - 2]) {
            score = 1270;
        } else if (m == counter) {
            score = 1260;
        } else if (is_castling(m)) {
            score = 500;
        } else {
            int type = move_mover_type(m), origin = move_origin(m);
            if (type == PAWN && !(b->colour_bb[black] & b->piece_bb[HOPLITE] & white_passed_mask[origin])) {
                score = 1000 + 10 * (origin >> 3);
            } else if (type == HOPLITE && !(b->colour_bb[white] & b->piece_bb[PAWN] & black_passed_mask[origin])) {
                score = 1070 - 10 * (origin >> 3);
            } else {
                score = -centre_bonus[origin] + (in_check ? 0 : quiet_history(game, m) / QUIET_HISTORY_SCALE);
            }
        }
        list->score[i] = score;
    }
}

move_t pick_next_move(movelist_t* list)
{
    if (list->next >= list->count)
        return 0;
    int best = list->next;
    for (int i = list->next + 1; i < list->count; i++)
        if (list->score[i] > list->score[best])
            best = i;
    move_t m = list->moves[best];
    int32_t s = list->score[best];
    list->moves[best] = list->moves[list->next];
    list->score[best] = list->score[list->next];
    list->moves[list->next] = m;
    list->score[list->next] = s;
    list->next++;
    return m;
}

void update_history(game_t* game, move_t m, int delta)
{
    if (is_capture(m) || is_promotion(m) || game->check_history[game->ply])
        return;
    apply_gravity(game->history[history_row(m)][move_destination(m)], delta);
    for (uint64_t back = 1; back <= 2; back++)
        if (int16_t* e = continuation_entry(game, back, m))
            apply_gravity(*e, delta);
}

void update_capture_history(game_t* game, move_t m, int delta)
{
    apply_gravity(game->capture_history[piece_slot(m)][move_destination(m)][record_type(lift_record(m, 1))], delta);
}

void store_counter_move(game_t* game, move_t m)
{
    if (game->ply == 0 || is_capture(m) || is_promotion(m))
        return;
    move_t prev = game->move_history[game->ply - 1];
    if (prev)
        game->counter_move[piece_slot(prev)][move_destination(prev)] = m;
}

void store_killers(game_t* game, move_t m, int ply, int score)
{
    if (!game->check_history[game->ply] && !is_promotion(m) && !is_capture(m) && m != game->killer_primary[ply]) {
        game->killer_secondary[ply] = game->killer_primary[ply];
        game->killer_primary[ply] = m;
    }
    if (score > MATE_KILLER_THRESHOLD)
        game->mate_killer[ply] = m;
}

// ---------------------------------------------------------------------------
// Draws and repetitions

int count_repetitions(const game_t* game)
{
    const uint64_t key = game->board.hash_key;
    int count = 0;
    for (uint64_t i = game->ply; i-- > 0;) {
        move_t m = game->move_history[i];
        if ((m & MOVE_IRREVERSIBLE) || is_capture(m) || is_promotion(m))
            break;
        if (game->key_history[i] == key)
            count++;
    }
    return count;
}

namespace {

// The en-passant capture a position offers: its squares when a pawn can take, else none.
int en_passant_offered(const board_t* b)
{
    return en_passant_possible(b) ? b->ep_square | b->ep_victim_square << 8 : -1;
}

}  // namespace

int count_position_repetitions(const game_t* game)
{
    const board_t* b = &game->board;
    const bitboard_t rights = rights_in_force(b, b->unmoved);
    const int ep = en_passant_offered(b);
    int count = 0;
    for (uint64_t i = game->ply; i-- > 0;) {
        move_t m = game->move_history[i];
        if ((m & MOVE_IRREVERSIBLE) || is_capture(m) || is_promotion(m))
            break;
        if (game->key_history[i] != b->hash_key)
            continue;
        // The key holds pieces, holdings and side to move, so the earlier position has the
        // current pieces: its rights and en-passant squares are judged against them.
        if (rights_in_force(b, game->unmoved_history[i]) != rights)
            continue;
        board_t then = *b;
        then.ep_square = game->ep_history[i];
        then.ep_victim_square = game->ep_victim_history[i];
        if (en_passant_offered(&then) == ep)
            count++;
    }
    return count;
}

bool is_draw(game_t* game)
{
    const board_t* b = &game->board;
    if (game->fifty_history[game->ply] > 101)
        return true;
    bitboard_t w = b->colour_bb[white], k = b->colour_bb[black];
    if (!(w & (w - 1)) && !(k & (k - 1)))
        return true;
    bitboard_t kings = b->piece_bb[KING] | b->piece_bb[SKING];
    bitboard_t minors = b->piece_bb[KNIGHT] | b->piece_bb[BISHOP] | b->piece_bb[LIEUTENANT];
    if (!(b->occupied & ~(kings | minors)) && !(minors & (minors - 1)))
        return true;
    return game->repetition_counts[repetition_slot(b->hash_key)] > 1 && count_repetitions(game) > 1;
}

void make_null_move(game_t* game)
{
    board_t* b = &game->board;
    uint64_t h = game->ply;
    save_position(game);
    b->in_check = 0;
    b->side_to_move ^= 1;
    b->hash_key ^= side_key;
    game->repetition_counts[repetition_slot(b->hash_key)]++;
    game->move_history[h] = 0;
    b->ep_square = b->ep_victim_square = 0;
    game->ply = h + 1;
    game->check_history[h + 1] = 0;
    // The pass counts as a reversible ply, like any quiet move.
    uint8_t fifty = game->fifty_history[h] == 255 ? 255 : static_cast<uint8_t>(game->fifty_history[h] + 1);
    game->fifty_history[h + 1] = fifty;
    b->fifty_counter = fifty;
}

namespace {

inline bitboard_t pawns_and_hoplites(const board_t* b) { return b->piece_bb[PAWN] | b->piece_bb[HOPLITE]; }

// A slot of a correction table for where the pieces of a set stand, by square only: each
// colour's squares hashed with a multiplier of its own, then folded by shift.
inline int placement_slot(const board_t* b, bitboard_t set, uint64_t white_multiplier, uint64_t black_multiplier,
                          int shift)
{
    uint64_t h = (set & b->colour_bb[white]) * white_multiplier;
    h ^= (set & b->colour_bb[black]) * black_multiplier;
    h ^= h >> shift;
    return static_cast<int>(h & (CORRECTION_SLOTS - 1));
}

// The pawn structure of the position (pawns and hoplites of both colours) as a slot of the
// correction table.
inline int pawn_structure_slot(const board_t* b)
{
    return placement_slot(b, pawns_and_hoplites(b), 0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 29);
}

// Where the other pieces (officers and royals) of both colours stand as a slot of the second
// correction table.
inline int piece_placement_slot(const board_t* b)
{
    return placement_slot(b, b->occupied & ~pawns_and_hoplites(b), 0xD6E8FEB86659FD93ull, 0xA0761D6478BD642Full, 31);
}

// The static score moved by what the searches of positions with this pawn structure, and
// of positions with these pieces on these squares, found.
inline int corrected_eval(const game_t* game, int raw)
{
    const board_t* b = &game->board;
    const int side = b->side_to_move;
    int v = raw + (game->correction[side][pawn_structure_slot(b)] +
                   game->piece_correction[side][piece_placement_slot(b)]) /
                      CORRECTION_GRAIN;
    return v > MATE_RANGE - 1 ? MATE_RANGE - 1 : v < 1 - MATE_RANGE ? 1 - MATE_RANGE : v;
}

// The static score (before corrections) a node shares with the table, whether it stores it or
// reads it: none once the fifty-move count shrinks the score, since the key does not hold
// the count.
inline int table_eval(const board_t* b, int eval) { return b->fifty_counter > EVAL_FIFTY_FADE_FROM ? EVAL_NONE : eval; }

// The node's static score before corrections: the one its table entry keeps (stored), when
// it may be shared, else evaluated.
inline int raw_static_eval(game_t* game, int stored)
{
    const int v = table_eval(&game->board, stored);
    return v != EVAL_NONE ? v : evaluate(game, game->board.side_to_move);
}

// The table's score in place of the static one where its bound shows it is the better
// estimate (a lower bound above it, an upper bound below it, an exact score); bound 0: no
// entry.
inline int better_estimate(int eval, int bound, int score)
{
    if (!bound || is_mate_score(score))
        return eval;
    if (bound == BOUND_EXACT || (bound == BOUND_LOWER && score > eval) || (bound == BOUND_UPPER && score < eval))
        return score;
    return eval;
}

}  // namespace

// ---------------------------------------------------------------------------
// Quiescence search

int quiescence(game_t* game, int alpha, int beta, int qdepth, int ply)
{
    const int row = ply + 1;
    open_row(game, row, -qdepth);
    if (search_should_stop(game))
        return 0;
    const bool in_check = game->check_history[game->ply] != 0;
    // The per-ply tables end here: a static score is all that is left.
    if (row >= MAX_PLY - 1)
        return evaluate(game, game->board.side_to_move);

    // The table: outside a principal variation any entry whose bound settles the window ends
    // the node; its move, when tactical (in check, any), is tried first.
    const uint64_t key = game->board.hash_key;
    const int alpha0 = alpha;
    move_t hash_move = 0;
    int stored_score = 0, stored_bound = 0, stored_eval = EVAL_NONE;
    tt_entry_t found;
    if (tt_entry_t* entry = tt_probe(game->tt, key, &found)) {
        game->tt_hits++;
        int s = entry->score;
        if (is_mate_score(s))
            s = s <= 0 ? s + ply : s - ply;
        stored_score = s;
        stored_bound = entry->bound;
        stored_eval = entry->eval;
        if (beta - alpha == 1 && ((entry->bound == BOUND_UPPER && s <= alpha) ||
                                  (entry->bound == BOUND_LOWER && s >= beta) || entry->bound == BOUND_EXACT))
            return s;
        if (entry->move && (in_check || is_capture(entry->move) || is_promotion(entry->move)))
            hash_move = entry->move;
    }

    // The static score is the least the side to move gets (it may stand pat), and the score
    // returned when no capture does better; in check the window's lower edge is.
    int best = alpha;
    movelist_t list;
    // The static score before corrections, from the table when it has it.
    int raw_eval = EVAL_NONE;
    if (in_check) {
        generate_moves(&list, game, game->board.side_to_move);
    } else {
        raw_eval = raw_static_eval(game, stored_eval);
        // The static score as the search's corrections move it, or the table's better one.
        const int eval = better_estimate(corrected_eval(game, raw_eval), stored_bound, stored_score);
        game->nodes_visited++;
        if (eval >= beta)
            return eval;
        best = eval;
        if (eval > alpha)
            alpha = eval;
        generate_tactical(&list, game, game->board.side_to_move);
    }
    if (list.count == 0)
        return best;
    score_moves(game, &list, hash_move, ply);

    for (int i = 0; i < list.count; i++) {
        move_t m = pick_next_move(&list);
        int s = list.score[list.next - 1];
        // Captures that do not win material are not searched. The moves come best first and
        // every move of a tactical list that is not a capture is a promotion, scored above
        // the split, so none after this one would be searched either.
        if (!in_check && is_capture(m) && s <= QUIET_ORDER_MAX)
            break;
        int upper = i == 0 ? beta : alpha + 1;
        make_move(game, m);
        if (!in_check && !move_was_legal(game, m)) {
            unmake_move(game);
            continue;
        }
        game->moves_searched++;
        int v = -quiescence(game, -upper, -alpha, qdepth - 1, ply + 1);
        unmake_move(game);
        if (v > best)
            best = v;
        if (v > alpha) {
            take_child_line(game, row, m);
            if (v >= beta) {
                game->branches_pruned++;
                if (game->search_aborted)
                    return 0;
                tt_store_quiescence(game->tt, key, is_mate_score(v) ? (v > 0 ? v + ply : v - ply) : v, BOUND_LOWER, m,
                                    table_eval(&game->board, raw_eval));
                return v;
            }
            alpha = v;
        }
    }
    if (game->search_aborted)
        return 0;
    if (best <= alpha0 && !is_mate_score(best))
        tt_store_quiescence(game->tt, key, best, BOUND_UPPER, 0, table_eval(&game->board, raw_eval));
    return best;
}

// ---------------------------------------------------------------------------
// Alpha-beta search

namespace {

// Reductions of late moves by depth and move number, in 1/1024 ply (built by search_init).
constexpr int LMR_SIZE = 64;
int reduction_table[LMR_SIZE][LMR_SIZE];

// Pieces of side other than pawns, hoplites and royals: with none of them a side to move is
// often in zugzwang, and the null move would hide it.
inline int officer_count(const board_t* b, int side)
{
    return popcount(b->colour_bb[side] & officer_squares(b));
}

// The null move is tried only where passing is not likely to be the best a side can do:
// the side to move has an officer, and two when it has one royal piece against two (in
// Spartan chess the lone king's side, which may run out of safe waiting moves).
inline bool null_move_allowed(const board_t* b)
{
    const int side = b->side_to_move;
    const int officers = officer_count(b, side);
    bitboard_t own = royal_pieces(b, side), theirs = royal_pieces(b, side ^ 1);
    bool lone_against_two = !(own & (own - 1)) && (theirs & (theirs - 1));
    return officers >= (lone_against_two ? 2 : 1);
}

// The search of a node found best where the (corrected) static score said eval: the entries
// of its pawn structure and of its piece placement move toward the difference, the more the
// deeper the search.
void update_correction(game_t* game, int depth, int eval, int best)
{
    using namespace search_params;
    const board_t* b = &game->board;
    int weight = correction_weight_per_ply * depth;
    if (weight > correction_weight_cap)
        weight = correction_weight_cap;
    const int64_t limit = int64_t{correction_max} * CORRECTION_GRAIN;
    for (int32_t* entry : {&game->correction[b->side_to_move][pawn_structure_slot(b)],
                           &game->piece_correction[b->side_to_move][piece_placement_slot(b)]}) {
        int64_t target = int64_t{best - eval} * CORRECTION_GRAIN + *entry;
        int64_t v = (int64_t{*entry} * (256 - weight) + target * weight) / 256;
        *entry = static_cast<int32_t>(v > limit ? limit : v < -limit ? -limit : v);
    }
}

// The bonus of a move that cut at depth, and the malus of the moves tried before it.
inline int history_bonus(int depth)
{
    using namespace search_params;
    int bonus = history_bonus_per_ply * depth - history_bonus_offset;
    return bonus < history_bonus_cap ? (bonus > 0 ? bonus : 0) : history_bonus_cap;
}

// A move cut at depth: a quiet one gains in its histories and becomes the counter move,
// a capture in the capture history; the moves tried before it lose as much.
void reward_cut(game_t* game, move_t m, int depth, const move_t* quiets, int quiets_count, const move_t* captures,
                int captures_count)
{
    const int bonus = history_bonus(depth);
    if (!is_capture(m) && !is_promotion(m)) {
        update_history(game, m, bonus);
        store_counter_move(game, m);
        for (int i = 0; i < quiets_count; i++)
            update_history(game, quiets[i], -bonus);
    } else if (is_capture(m)) {
        update_capture_history(game, m, bonus);
    }
    for (int i = 0; i < captures_count; i++)
        update_capture_history(game, captures[i], -bonus);
}

// The tables are ready before any search, in every build.
[[maybe_unused]] const bool search_tables_built = (search_init(), true);

}  // namespace

void search_init()
{
    using namespace search_params;
    for (int d = 0; d < LMR_SIZE; d++)
        for (int m = 0; m < LMR_SIZE; m++) {
            double r = d && m ? lmr_base / 100.0 + std::log(d) * std::log(m) * 100.0 / lmr_divisor : 0.0;
            reduction_table[d][m] = static_cast<int>(r * 1024);
        }
}

int late_move_reduction(int depth, int move_number)
{
    return reduction_table[depth < LMR_SIZE ? depth : LMR_SIZE - 1]
                          [move_number < LMR_SIZE ? move_number : LMR_SIZE - 1];
}

int alpha_beta(game_t* game, int alpha, int beta, int depth, int ply)
{
    using namespace search_params;
    board_t* b = &game->board;
    const int row = ply + 1;
    const uint64_t key = b->hash_key;
    const uint64_t hp = game->ply;
    const bool pv_node = beta - alpha > 1;

    // Step 1. Open the row.
    open_row(game, row, 0);

    // Step 2. Draws.
    if (is_draw(game))
        return 0;

    // Step 3. A position seen once before has its score halved.
    int z = (game->repetition_counts[repetition_slot(key)] > 1 && count_repetitions(game) >= 1) ? 2 : 1;

    // Step 4. Stop test.
    if (search_should_stop(game))
        return 0;

    // The per-ply tables end here: no deeper search, no further extension.
    if (row >= MAX_PLY - 1)
        return evaluate(game, b->side_to_move);

    // Step 5. Mate distance.
    int alpha1 = alpha > ply - MATE ? alpha : ply - MATE;
    int beta1 = beta < MATE - 1 - ply ? beta : MATE - 1 - ply;
    if (alpha1 >= beta1)
        return alpha1;

    // Step 6. Transposition table: an entry as deep as the node ends it outside the principal
    // variation; in it only a deeper one does, so that the line shown is mostly searched.
    const move_t excluded = game->excluded_move[ply];
    move_t hash_move = 0;
    int tt_score = 0, tt_depth = -1, tt_bound = 0, tt_eval = EVAL_NONE;
    tt_entry_t found;
    if (tt_entry_t* entry = excluded ? nullptr : tt_probe(game->tt, key, &found)) {
        game->tt_hits++;
        int s = entry->score;
        if (is_mate_score(s))
            s = s <= 0 ? s + ply : s - ply;
        else
            s /= z;
        hash_move = entry->move;
        tt_score = s;
        tt_depth = entry->depth;
        tt_bound = entry->bound;
        tt_eval = entry->eval;
        if (entry->depth > depth - (pv_node ? 0 : 1) && game->fifty_history[hp] <= 79) {
            if (entry->bound == BOUND_EXACT) {
                game->pv_from_table[row] = 1;
                if (hash_move) {
                    game->pv[row][row] = hash_move;
                    game->pv_len[row] = row + 1;
                    game->pv_qdepth[row] = 0;
                }
                return s;
            }
            if ((entry->bound == BOUND_UPPER && s <= alpha1) || (entry->bound == BOUND_LOWER && s >= beta1)) {
                game->pv_from_table[row] = 1;
                return s;
            }
        }
        if (entry->bound == BOUND_UPPER)
            hash_move = 0;
    }

    // Step 7. Check extension.
    const bool in_check = game->check_history[hp] != 0;
    if (in_check)
        depth++;

    // Step 8. Horizon: the quiescence score, halved at a repeated node unless it is a mate.
    if (depth < 1) {
        int v = quiescence(game, alpha1, beta1, 0, ply);
        return is_mate_score(v) ? v : v / z;
    }

    // Step 9. Static evaluation, and whether it has risen since the side's last move (then
    // the position is improving: pruned less, reduced less).
    const int raw_eval = in_check ? 0 : raw_static_eval(game, tt_eval);
    const int eval = in_check ? 0 : corrected_eval(game, raw_eval);
    int32_t* const evals = game->static_eval + ply + 2;
    if (ply == 0)
        evals[-2] = evals[-1] = EVAL_NONE;
    evals[0] = in_check ? EVAL_NONE : eval;
    const int before = evals[-2] != EVAL_NONE ? evals[-2] : ply >= 2 ? evals[-4] : EVAL_NONE;
    const bool improving = !in_check && (before == EVAL_NONE || eval > before);
    // The pruning below judges by the table's score where that is the better estimate.
    const int estimate = in_check ? eval : better_estimate(eval, tt_bound, tt_score);

    // Step 10. Razoring and reverse futility at shallow depth.
    if (!pv_node && !in_check && !excluded && !is_mate_score(beta1)) {
        int t = beta1 - (razor_base + razor_per_ply * depth);
        if (depth <= 3 && estimate < t) {
            int v = quiescence(game, alpha1, beta1, 0, ply);
            if (v < t)
                return v;
        }
        if (depth <= rfp_depth && estimate - rfp_margin * (depth - improving) >= beta1)
            return estimate;
    }

    // Step 11. Null move: the reduction grows with the depth and with the margin above beta.
    move_t last_move = hp > 0 ? game->move_history[hp - 1] : 0;
    if (!pv_node && !in_check && !excluded && hp > 0 && last_move != 0 && game->check_history[hp - 1] == 0 && depth >= 2 &&
        !is_mate_score(beta1) && estimate >= beta1 && null_move_allowed(b)) {
        int extra = (estimate - beta1) / null_eval_divisor;
        int r = null_base + depth / null_depth_divisor + (extra < 3 ? extra : 3);
        make_null_move(game);
        int v = -alpha_beta(game, -beta1, -beta1 + 1, depth - 1 - r, ply + 1);
        unmake_move(game);
        if (game->search_aborted)
            return 0;
        if (v >= beta1 && !is_mate_score(v)) {
            tt_store(game->tt, key, depth, v, BOUND_LOWER, 0, table_eval(b, raw_eval));
            return v;
        }
    }

    // Step 12. Internal iterative reduction: a node the table knows no move for is searched a
    // ply shallower (its move ordering is poor; the next iteration finds a move for it).
    if (depth >= iir_depth && !hash_move && !excluded)
        depth--;

    // Step 13. Generate.
    game->nodes_visited++;
    movelist_t list;
    generate_moves(&list, game, b->side_to_move);
    const int n = list.count;
    if (n == 0)
        return in_check ? ply - MATE : 0;

    // Step 14. Order.
    score_moves(game, &list, hash_move, ply);

    // Step 15. Move loop: the first move in the full window, the others in a null window
    // (late quiet ones reduced), searched again when they beat alpha.
    int best = BEST_NONE, bound = BOUND_UPPER, legal = n;
    move_t best_move = 0;
    bool searched = false;
    int a = alpha1;
    const int beta_w = beta1;
    int move_number = 0;
    // The quiet moves and captures tried before a cut: they get the malus the cut move's
    // bonus is paid for.
    move_t quiets_tried[64], captures_tried[32];
    int quiets_count = 0, captures_count = 0;
    bool skip_quiets = false;
    for (int i = 0; i < n; i++) {
        move_t m = pick_next_move(&list);
        int s = list.score[list.next - 1];
        if (m == excluded)
            continue;
        const bool quiet = !is_capture(m) && !is_promotion(m);
        // Shallow pruning once a move has a score that is not a loss: late quiet moves, quiet
        // moves that cannot lift the static score to alpha, and moves that lose material in
        // the exchange. Killers, the counter move and free pawn pushes are kept.
        if (searched && !in_check && best > -MATE_RANGE && !is_mate_score(beta_w)) {
            if (quiet && s <= QUIET_ORDER_MAX) {
                if (skip_quiets)
                    continue;
                if (depth <= lmp_depth && move_number >= (lmp_base + depth * depth) / (2 - improving)) {
                    skip_quiets = true;
                    continue;
                }
                if (depth <= futility_depth && estimate + futility_base + futility_per_ply * depth <= a)
                    continue;
                // Quiet moves with a bad history at low depth.
                if (depth <= history_prune_depth && quiet_history(game, m) < -history_prune_margin * depth)
                    continue;
                if (depth <= see_depth && static_exchange(game, m) < -see_quiet_margin * depth * depth)
                    continue;
            } else if (is_capture(m) && !is_promotion(m) && s <= 0 && depth <= see_depth &&
                       static_exchange(game, m) < -see_capture_margin * depth) {
                continue;
            }
        }
        const int history = quiet ? quiet_history(game, m) : 0;
        // Singular extension: when every other move fails well below the table's score for
        // the hash move, that move is extended; when even that margin is above beta, another
        // move cuts too and the node is cut (multi-cut); a hash move that is not singular
        // but whose score is above beta is searched a ply shallower.
        int extension = 0;
        if (m == hash_move && !excluded && depth >= singular_depth && tt_depth >= depth - singular_entry_slack &&
            (tt_bound & BOUND_LOWER) && !is_mate_score(tt_score) && row + depth < MAX_PLY - 1) {
            const int singular_beta = tt_score - singular_margin * depth / 16;
            game->excluded_move[ply] = m;
            int v = alpha_beta(game, singular_beta - 1, singular_beta, (depth - 1) / 2, ply);
            game->excluded_move[ply] = 0;
            if (game->search_aborted)
                return 0;
            open_row(game, row, 0);
            if (v < singular_beta)
                extension = 1;
            else if (singular_beta >= beta_w)
                return singular_beta;
            else if (tt_score >= beta_w)
                extension = -1;
        }
        make_move(game, m);
        if (!in_check && !move_was_legal(game, m)) {
            unmake_move(game);
            legal--;
            continue;
        }
        move_number++;
        game->moves_searched++;
        const bool gives_check = game->check_history[game->ply] != 0;
        const int new_depth = depth - 1 + extension;
        int v;
        if (move_number == 1) {
            v = -alpha_beta(game, -beta_w, -a, new_depth, ply + 1);
        } else {
            int reduction = 0;
            if (depth >= 3 && !in_check && !is_promotion(m) && (!is_capture(m) || s <= QUIET_ORDER_MAX)) {
                int r = late_move_reduction(depth, move_number);
                r += pv_node ? 0 : 1024;
                r -= gives_check ? 1024 : 0;
                r -= s > QUIET_ORDER_MAX ? 1024 : 0;  // killers, the counter move, free pawn pushes
                r += improving ? 0 : 1024;
                if (quiet) {
                    // The move's history: good history reduces less, bad more.
                    r -= static_cast<int>(static_cast<int64_t>(history) * 1024 / lmr_history_divisor);
                }
                reduction = r / 1024;
                if (reduction > new_depth - 1)
                    reduction = new_depth - 1;
                if (reduction < 0)
                    reduction = 0;
            }
            v = -alpha_beta(game, -(a + 1), -a, new_depth - reduction, ply + 1);
            if (v > a && reduction > 0)
                v = -alpha_beta(game, -(a + 1), -a, new_depth, ply + 1);
            if (v > a && v < beta_w)
                v = -alpha_beta(game, -beta_w, -a, new_depth, ply + 1);
        }
        unmake_move(game);
        if (game->search_aborted) {
            // The line of the first move taken stays in the row, as far as it was searched.
            if (best == BEST_NONE)
                take_child_line(game, row, m);
            return 0;
        }
        if (v > best) {
            best = v;
            if (v > a) {
                take_child_line(game, row, m);
                best_move = m;
                if (v >= beta_w) {
                    reward_cut(game, m, depth, quiets_tried, quiets_count, captures_tried, captures_count);
                    store_killers(game, m, ply, v);
                    game->branches_pruned++;
                    bound = BOUND_LOWER;
                    break;
                }
                a = v;
                bound = BOUND_EXACT;
            }
        }
        if (quiet && quiets_count < 64)
            quiets_tried[quiets_count++] = m;
        else if (is_capture(m) && captures_count < 32)
            captures_tried[captures_count++] = m;
        searched = true;
    }

    // Steps 16 to 20.
    if (game->search_aborted)
        return 0;
    if (legal == 0 || best == BEST_NONE)
        return excluded ? alpha1 : in_check ? ply - MATE : 0;
    if (!is_mate_score(best))
        best /= z;
    if (excluded)
        return best;
    // The static score learns from scores that a quiet best move (or none) proves on the side
    // the bound allows.
    if (!in_check && (!best_move || (!is_capture(best_move) && !is_promotion(best_move))) && !is_mate_score(best) &&
        !(bound == BOUND_LOWER && best <= eval) && !(bound == BOUND_UPPER && best >= eval))
        update_correction(game, depth, eval, best);
    int stored = best > MATE_RANGE ? best + ply : best < -MATE_RANGE ? best - ply : best;
    tt_store(game->tt, key, depth, stored, bound, best_move, in_check ? EVAL_NONE : table_eval(b, raw_eval));
    return best;
}
