#include "search.h"

#include <cstdlib>

#include "evaluate.h"
#include "see.h"

// ---------------------------------------------------------------------------
// Shared search state

bool search_should_stop(game_t* game)
{
    if (game->node_limit && game->moves_searched == game->node_limit)
        game->search_aborted = true;
    // The interface's waiting lines first (they may stop the search), then the clock. Only
    // the main thread's record has these hooks; a helper stops by its record's flag.
    if ((game->nodes_visited & (POLL_INTERVAL - 1)) == 0) {
        if (game->input_hook && game->input_hook(game))
            game->search_aborted = true;
        else if (game->time_up_check && game->time_up_check(game))
            game->search_aborted = true;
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
// Move ordering

namespace {

inline int history_row(move_t m)
{
    unsigned mover = lift_record(m, 0);
    return record_colour(mover) * 16 + record_type(mover);
}

}  // namespace

void score_moves(game_t* game, movelist_t* list, move_t hash_move, int ply)
{
    const board_t* b = &game->board;
    const bool in_check = game->check_history[game->ply] != 0;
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
            int v = static_exchange(game, m);
            score = v <= 0 ? v : v + 1300;
        } else if (m == game->killer_primary[ply]) {
            score = 1300;
        } else if (m == game->killer_secondary[ply]) {
            score = 1290;
        } else if (ply >= 3 && m == game->killer_primary[ply - 2]) {
            score = 1280;
        } else if (ply >= 3 && m == game->killer_secondary[ply - 2]) {
            score = 1270;
        } else if (is_castling(m)) {
            score = 500;
        } else {
            int type = move_mover_type(m), origin = move_origin(m);
            if (type == PAWN && !(b->colour_bb[black] & b->piece_bb[HOPLITE] & white_passed_mask[origin])) {
                score = 1000 + 10 * (origin >> 3);
            } else if (type == HOPLITE && !(b->colour_bb[white] & b->piece_bb[PAWN] & black_passed_mask[origin])) {
                score = 1070 - 10 * (origin >> 3);
            } else {
                score = -centre_bonus[origin];
                if (game->history_max != 0) {
                    int h = in_check ? 0 : game->history[history_row(m)][move_destination(m)];
                    int q = static_cast<int>(static_cast<int64_t>(h) * 500 / game->history_max);
                    if (q != 0 && q != -100)
                        score = q + 100;
                }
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
    int32_t& entry = game->history[history_row(m)][move_destination(m)];
    entry += delta;
    if (std::abs(entry) > game->history_max)
        game->history_max = std::abs(entry);
    if (game->history_max > 16384) {
        game->history_max /= 2;
        for (int colour = 0; colour < 2; colour++)
            for (int type = 0; type < PIECE_TYPES; type++)
                for (int s = 0; s < 64; s++)
                    game->history[colour * 16 + type][s] /= 2;
    }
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

    movelist_t list;
    if (in_check) {
        generate_moves(&list, game, game->board.side_to_move);
    } else {
        int eval = evaluate(game, game->board.side_to_move);
        game->nodes_visited++;
        if (eval >= beta)
            return eval;
        alpha = eval;
        generate_tactical(&list, game, game->board.side_to_move);
    }
    if (list.count == 0)
        return alpha;
    score_moves(game, &list, 0, ply);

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
        if (v > alpha) {
            take_child_line(game, row, m);
            if (v >= beta) {
                game->branches_pruned++;
                return game->search_aborted ? 0 : v;
            }
            alpha = v;
        }
    }
    return game->search_aborted ? 0 : alpha;
}

// ---------------------------------------------------------------------------
// Alpha-beta search

namespace {

// How far below beta the static score must fall for razoring to try the quiescence search.
constexpr int razor_margin(int depth) { return 50 * depth + 200; }

// How far above beta the static score must stay for reverse futility to cut the node.
constexpr int reverse_futility_margin(int depth) { return 300 * depth; }

// How far below alpha the static score must stay for a quiet move to be skipped.
constexpr int futility_margin(int depth) { return 75 * depth * (depth - 1); }

}  // namespace

int alpha_beta(game_t* game, int alpha, int beta, int depth, int ply)
{
    board_t* b = &game->board;
    const int row = ply + 1;
    const uint64_t key = b->hash_key;
    const uint64_t hp = game->ply;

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

    // Step 6. Transposition table.
    move_t hash_move = 0;
    tt_entry_t found;
    if (tt_entry_t* entry = tt_probe(game->tt, key, &found)) {
        game->tt_hits++;
        int s = entry->score;
        if (is_mate_score(s))
            s = s <= 0 ? s + ply : s - ply;
        else
            s /= z;
        hash_move = entry->move;
        if (entry->depth > depth && game->fifty_history[hp] <= 79) {
            if (entry->bound == BOUND_EXACT) {
                game->pv_from_table[row] = 1;
                if (hash_move) {
                    game->pv[row][row] = hash_move;
                    game->pv_len[row] = row + 1;
                    game->pv_qdepth[row] = 0;
                }
                return s;
            }
            if (entry->bound == BOUND_UPPER && s <= alpha1) {
                game->pv_from_table[row] = 1;
                return s;
            }
            if (entry->bound == BOUND_LOWER && s >= beta1) {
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

    // Step 9. Static evaluation.
    int eval = in_check ? 0 : evaluate(game, b->side_to_move);

    // Step 10 and 11. Null move.
    move_t last_move = hp > 0 ? game->move_history[hp - 1] : 0;
    if (beta1 <= alpha1 + 1 && !in_check && hp > 0 && last_move != 0 && game->check_history[hp - 1] == 0 &&
        depth >= 2 && !is_mate_score(beta1) && eval >= beta1) {
        make_null_move(game);
        int v = -alpha_beta(game, -beta1, -beta1 + 1, depth - 2, ply + 1);
        unmake_move(game);
        if (v >= beta1 && !is_mate_score(v)) {
            tt_store(game->tt, key, depth, v, BOUND_LOWER, 0);
            return v;
        }
    }

    // Step 12. Razoring and reverse futility at shallow depth.
    if (depth <= 3 && beta1 == alpha1 + 1 && !is_mate_score(beta1) && !in_check) {
        int t = beta1 - razor_margin(depth);
        if (eval < t) {
            int v = quiescence(game, alpha1, beta1, 0, ply);
            if (v < t)
                return v;
        }
        if (eval - reverse_futility_margin(depth) >= beta1)
            return beta1;
    }

    // Step 13. Generate.
    game->nodes_visited++;
    movelist_t list;
    generate_moves(&list, game, b->side_to_move);
    const int n = list.count;
    if (n == 0)
        return in_check ? ply - MATE : 0;

    // Step 14. Order.
    score_moves(game, &list, hash_move, ply);

    // Step 15. Move loop.
    int best = BEST_NONE, bound = BOUND_UPPER, legal = n;
    move_t best_move = 0;
    bool searched = false;
    int a = alpha1;
    const int beta_w = beta1;
    for (int i = 0; i < n; i++) {
        move_t m = pick_next_move(&list);
        int s = list.score[list.next - 1];
        int upper = i == 0 ? beta_w : a + 1;
        if (i > 0 && searched && depth <= 3 && !in_check && !is_mate_score(beta_w) && eval < a - futility_margin(depth) &&
            s <= QUIET_ORDER_MAX)
            continue;
        make_move(game, m);
        int reduction = 0;
        if (!in_check) {
            if (!move_was_legal(game, m)) {
                unmake_move(game);
                legal--;
                continue;
            }
            reduction = (s <= QUIET_ORDER_MAX && depth > 3) ? 1 : 0;
        }
        game->moves_searched++;
        int v = -alpha_beta(game, -upper, -a, depth - 1 - reduction, ply + 1);
        if (v > best && upper != beta_w)
            v = -alpha_beta(game, -beta_w, -a, depth - 1, ply + 1);
        unmake_move(game);
        if (v > best) {
            if (v > a) {
                update_history(game, m, depth * depth);
                take_child_line(game, row, m);
                if (v >= beta_w) {
                    store_killers(game, m, ply, v);
                    game->branches_pruned++;
                    bound = BOUND_LOWER;
                    best = v;
                    best_move = m;
                    break;
                }
                a = v;
                best_move = m;
                bound = BOUND_EXACT;
                best = v;
            } else {
                update_history(game, m, -(depth * depth));
                best = v;
            }
        }
        searched = true;
    }

    // Steps 16 to 20.
    if (game->search_aborted)
        return 0;
    if (legal == 0)
        return in_check ? ply - MATE : 0;
    if (!is_mate_score(best))
        best /= z;
    int stored = best > MATE_RANGE ? best + ply : best < -MATE_RANGE ? best - ply : best;
    tt_store(game->tt, key, depth, stored, bound, best_move);
    return best;
}
