#include "play.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "genrand.h"
#include "platform.h"
#include "movegen.h"
#include "movetext.h"
#include "options.h"
#include "search.h"
#include "search_params.h"
#include "strength.h"
#include "threads.h"
#include "timer.h"
#include "xboard.h"

bool side_mated;
bool analysis_done;
game_end_e game_end;

namespace {
// The last think ran every iteration up to its depth limit.
bool depth_limit_reached;

// What the ponder and analysis drivers change in the game for their untimed searches.
struct saved_settings_t {
    uint64_t node_limit;
    game_hook_t input_hook;
    game_hook_t time_up_check;
};

saved_settings_t save_settings(const game_t* game) { return {game->node_limit, game->input_hook, game->time_up_check}; }

// Puts the saved settings back after an untimed search, which leaves ponder_move.
void restore_settings(game_t* game, const saved_settings_t& saved, move_t ponder_move)
{
    game->input_hook = saved.input_hook;
    game->time_up_check = saved.time_up_check;
    game->infinite_search = 0;
    game->ponder_move = ponder_move;
    game->node_limit = saved.node_limit;
}

// The ponder search in progress: the reply it assumes and what it saved of the game.
struct pondering_t {
    move_t expected;  // 0 when no ponder search runs
    saved_settings_t saved;
    bool hit;  // the interface played the expected reply: the search is now the engine's think
};
pondering_t pondering;

// The counts of the search over every thread: the main thread's own and what the helpers
// have published (only the main thread's record prints).
uint64_t all_moves(const game_t* game) { return game->moves_searched + threads_moves_now(); }
uint64_t all_nodes(const game_t* game) { return game->nodes_visited + threads_nodes_now(); }

// The thinking lines count their nodes from where their times run: the think's start, or
// the ponder hit that restarted the move clock.
uint64_t nodes_shown_from;
uint64_t shown_nodes(const game_t* game) { return all_moves(game) - nodes_shown_from; }

// The last thinking line of the think: iterations that the table settles at once (as when
// pondering after a search of the same line) would repeat its score and line at the same
// time, line after line, and a line that shows nothing new but its depth and counters is
// left out.
shown_line_t last_shown;
uint64_t last_shown_key;  // the position the last shown line is of

// The depth of the last iteration when its thinking line was left out as a repeat (0 when
// it was shown): a think that ends by itself still shows the depth it reached.
int held_depth;

}  // namespace

void print_pv_line(game_t* game)
{
    if (!game->out_print)
        return;
    const int side = game->board.side_to_move;
    const uint64_t ply = game->ply;
    const uint64_t f = static_cast<uint64_t>(side) ^ (ply & 1);
    if (side == black)
        game->out_print("   %d. ... ", static_cast<int>((ply + f) / 2 + 1));
    for (int k = 0; k < game->pv_len[0] && k < MAX_PLY; k++) {
        uint64_t q = ply + static_cast<uint64_t>(k);
        bool white_move = (side == white) ? (k % 2 == 0) : (k % 2 == 1);
        if (white_move)
            game->out_print("%d. ", static_cast<int>((q + f) / 2 + 1));
        char buf[256];
        game->out_print("%-5s ", move_to_san(game->pv[k][0], buf));
    }
}

bool shown_line_t::repeated_by(const game_t* game, int new_score, uint64_t new_stamp)
{
    const int new_length = game->pv_len[0] < MAX_PLY ? game->pv_len[0] : MAX_PLY;
    bool same = length > 0 && score == new_score && stamp == new_stamp && length == new_length;
    for (int n = 0; same && n < length; n++)
        same = line[n] == game->pv[n][0];
    if (same)
        return true;
    score = new_score;
    stamp = new_stamp;
    length = new_length;
    for (int n = 0; n < length; n++)
        line[n] = game->pv[n][0];
    return false;
}

move_t table_move(game_t* game)
{
    tt_entry_t found;
    const tt_entry_t* entry = tt_probe(game->tt, game->board.hash_key, &found);
    if (!entry || !entry->move)
        return 0;
    movelist_t list;
    generate_legal_moves(&list, game, game->board.side_to_move);
    for (int i = 0; i < list.count; i++)
        if (list.moves[i] == entry->move)
            return entry->move;
    return 0;
}

namespace {

struct root_t {
    movelist_t list;
    int32_t sort_key[MAX_MOVES];
    int32_t move_score[MAX_MOVES];
    int32_t effort[MAX_MOVES];
    bool gives_check[MAX_MOVES];
    int order[MAX_MOVES];
};

// Sorts order[0..n) by key, highest first (insertion sort: the lists are short).
void sort_order(int* order, int n, const int32_t* key)
{
    for (int i = 1; i < n; i++) {
        int x = order[i], j = i;
        while (j > 0 && key[order[j - 1]] < key[x]) {
            order[j] = order[j - 1];
            j--;
        }
        order[j] = x;
    }
}

// A score as the thinking line shows it: centipawns, or for a mate in N moves 100000 + N
// (-100000 - N when mated), the form interfaces show as a mate. A mate score of the search
// is MATE less the plies after the root move: m plies mean mate in m / 2 + 1 moves.
int thinking_score(int score)
{
    if (!is_mate_score(score))
        return score;
    int moves = (MATE - (score < 0 ? -score : score)) / 2 + 1;
    return score > 0 ? 100000 + moves : -100000 - moves;
}

double seconds_since(uint64_t t0) { return static_cast<double>(now_us() - t0) / 1e6; }

void print_line_tail(game_t* game)
{
    if (!game->out_print)
        return;
    print_pv_line(game);
    if (game->pv_from_table[0])
        game->out_print("<H>");
    game->out_print("\n");
}

void print_change_line(game_t* game, const char* mark, int reported, uint64_t t0, int old_score, int v,
                       int old_len, int old_qdepth)
{
    if (!game->out_print)
        return;
    game->out_print("<%2d>   %s   % 7.2f %8d  %+7.2f -> %+7.2f %2d /%2d ", reported, mark, seconds_since(t0),
                    static_cast<int>(all_nodes(game)), old_score / 100.0, v / 100.0, old_len, old_qdepth);
    print_line_tail(game);
}

// A ponder search's line starts with the reply it assumes, so that it reads from the
// position the interface shows.
void print_ponder_lead(game_t* game, char* text)
{
    move_t lead = game->infinite_search ? pondered_move() : 0;
    if (lead)
        game->out_thinking("%s ", move_to_text(lead, text));
}

// The root line becomes m followed by the line the search of m returned.
void take_root_line(game_t* game, move_t m)
{
    game->pv[0][0] = m;
    for (int n = 1; n < game->pv_len[1] && n < MAX_PLY; n++)
        game->pv[n][0] = game->pv[n][1];
    game->pv_len[0] = game->pv_len[1] > 1 ? game->pv_len[1] : 1;
    game->pv_qdepth[0] = game->pv_qdepth[1];
    game->pv_from_table[0] = game->pv_from_table[1];
}

// Whether the root move list the interface gave (if any) holds m, and m is not one of the
// moves it excluded.
bool root_move_allowed(const game_t* game, move_t m)
{
    for (int i = 0; i < game->excluded_count && game->excluded_moves; i++)
        if (game->excluded_moves[i] == m)
            return false;
    if (game->root_move_count <= 0 || !game->root_moves)
        return true;
    for (int i = 0; i < game->root_move_count; i++)
        if (game->root_moves[i] == m)
            return true;
    return false;
}

// Several lines (MultiPV, and the candidates of a limited level): the best root lines of an
// iteration with their exact scores, best first. The main thread's only.
struct ranked_line_t {
    int32_t score;
    int32_t len;
    int32_t qdepth;
    uint8_t from_table;
    move_t moves[MAX_PLY];
};
struct line_table_t {
    int count;
    ranked_line_t line[MAX_MULTIPV];
};
line_table_t working_lines;  // the iteration in progress
line_table_t shown_lines;    // the last completed iteration

// Puts root move m with the line its search returned (row 1) into the table at its rank,
// keeping at most capacity lines.
void insert_line(line_table_t& lines, int capacity, int score, move_t m, const game_t* game)
{
    if (lines.count == capacity && lines.line[capacity - 1].score >= score)
        return;
    int at = lines.count < capacity ? lines.count++ : capacity - 1;
    for (; at > 0 && lines.line[at - 1].score < score; at--)
        lines.line[at] = lines.line[at - 1];
    ranked_line_t& l = lines.line[at];
    l.score = score;
    l.moves[0] = m;
    int len = game->pv_len[1] > 1 ? game->pv_len[1] : 1;
    if (len > MAX_PLY)
        len = MAX_PLY;
    for (int n = 1; n < len; n++)
        l.moves[n] = game->pv[n][1];
    l.len = len;
    l.qdepth = game->pv_qdepth[1];
    l.from_table = game->pv_from_table[1];
}

// The root line (row 0 of the principal-variation table) becomes the ranked line.
void load_line(game_t* game, const ranked_line_t& l)
{
    for (int n = 0; n < l.len; n++)
        game->pv[n][0] = l.moves[n];
    game->pv_len[0] = l.len;
    game->pv_qdepth[0] = l.qdepth;
    game->pv_from_table[0] = l.from_table;
}

// The state one think's steps share.
struct think_state_t {
    game_t* game;
    root_t* root;
    bool main_thread;  // false: a helper thread's search (no flags, clock, table generation, move)
    iteration_result_t* last;  // every completed iteration
    int side;                  // the side to move at the root
    int depth_limit;           // the last iteration's depth (0 or 1: no iteration runs)
    int legal;                 // legal root moves: the first entries of root->order
    int best;                  // index in root->list of the best move so far
    int best_score;
    int mate_plies;  // the shortest mate found so far, in plies; 0 = none
    int lines;       // root lines searched with exact scores (1: the best only)
    strength_t strength;  // the level the move is chosen at
    bool root_in_check;
    bool iterated;    // an iteration has run
    uint64_t t0;      // where the times shown run from
    uint64_t t1;      // when the root move examination began
    uint64_t t_last;  // when the last iteration ended
    time_use_t use;   // what the completed iterations say about the time the move needs
};

// Start of a think: the counters (and on the main thread the flags) are cleared. Returns
// false, with game_end set on the main thread, when the game is already over (a draw by
// rule, or no legal move where one would be claimed); else the main thread starts the move
// clock and a table generation, and the principal-variation table is cleared.
bool start_think(think_state_t& t)
{
    game_t* game = t.game;
    const int side = t.side;
    t.last->depth = 0;
    game->extra_time = 0;
    game->pondered_ms = 0;
    game->ponder_move = 0;
    game->clock_side = side;
    game->think_start_ply = static_cast<int32_t>(game->ply);
    if (t.main_thread) {
        game->search_aborted = false;  // a helper's flag is cleared before it is woken
        threads_clear_counts();
    }
    game->nodes_visited = game->moves_searched = 0;
    game->tt_hits = game->branches_pruned = 0;
    if (t.main_thread) {
        nodes_shown_from = 0;
        held_depth = 0;
        // A search of the same position again (pondering goes on after each line the
        // interface sends) would show the same lines again.
        if (game->board.hash_key != last_shown_key) {
            last_shown = {};
            last_shown_key = game->board.hash_key;
        }
        side_mated = analysis_done = false;
        depth_limit_reached = false;
        game_end = GAME_NOT_OVER;
    }

    const bool fifty_moves = game->fifty_history[game->ply] > 99;
    if (fifty_moves || count_position_repetitions(game) >= 2) {
        // A draw by rule, unless the side to move has no legal move: mate and stalemate
        // end the game first.
        movelist_t& list = t.root->list;
        generate_legal_moves(&list, game, side);
        if (!t.main_thread)
            return false;
        if (list.count == 0) {
            side_mated = side_in_check(game, side);
            game_end = side_mated ? GAME_CHECKMATE : GAME_STALEMATE;
        } else {
            game_end = fifty_moves ? GAME_FIFTY_MOVES : GAME_REPETITION;
        }
        return false;
    }

    t.t0 = now_us();
    if (t.main_thread) {
        start_move_clock(game);
        tt_new_search(game->tt);
    }
    std::memset(game->pv, 0, sizeof game->pv);
    std::memset(game->pv_len, 0, sizeof game->pv_len);
    std::memset(game->pv_qdepth, 0, sizeof game->pv_qdepth);
    std::memset(game->pv_from_table, 0, sizeof game->pv_from_table);
    game->pv_len[0] = 0;
    return true;
}

// Root move examination: every legal root move gets the score of a quiescence search, and
// the moves are ordered by it (the table's move first, then castling; in the first plies the
// main thread adds a random bonus that varies the play). Returns false, with game_end set
// on the main thread, when the side to move has no legal move. A single legal move is shown
// at once and leaves no iteration to run.
bool examine_root_moves(think_state_t& t)
{
    game_t* game = t.game;
    board_t* b = &game->board;
    root_t& root = *t.root;
    movelist_t& list = root.list;
    const int side = t.side;
    generate_moves(&list, game, side);
    tt_entry_t found;
    const tt_entry_t* root_entry = tt_probe(game->tt, b->hash_key, &found);
    move_t root_entry_move = root_entry ? root_entry->move : 0;
    int root_entry_score = root_entry ? root_entry->score : 0;
    t.t1 = now_us();

    int legal = list.count;
    int left_out = 0;  // legal moves the interface left out
    for (int i = 0; i < list.count; i++) {
        move_t m = list.moves[i];
        root.order[i] = i;
        // Against an engine a castling gated on the rook's square is left out like an illegal move.
        const bool rule_legal = move_is_legal(b, m);
        bool is_legal = rule_legal && root_move_allowed(game, m) &&
                        !(game->engine_opponent && is_castling_gated_on_rook_square(m));
        left_out += rule_legal && !is_legal;
        make_move(game, m);
        root.gives_check[i] = side_in_check(game, 1 - side);
        int s0 = 0;
        if (is_legal)
            s0 = -alpha_beta(game, -MATE, MATE, 0, 0);
        root.move_score[i] = root.sort_key[i] = s0;
        root.effort[i] = 0;
        unmake_move(game);
        if (!is_legal) {
            root.sort_key[i] = root.effort[i] = -16600;
            legal--;
        } else if (root_entry && m == root_entry_move) {
            root.move_score[i] = root_entry_score;
            root.sort_key[i] = root_entry_score + 16000;
        } else if (is_castling(m)) {
            root.sort_key[i] = s0 + 1000;
        } else if (t.main_thread && game->ply <= 9) {
            root.sort_key[i] = s0 + static_cast<int32_t>(random_next() & 511);
        }
    }
    game->check_history[game->ply] = side_in_check(game, side);
    if (legal == 0) {
        if (t.main_thread) {
            side_mated = game->check_history[game->ply] != 0;
            game_end = side_mated ? GAME_CHECKMATE : GAME_STALEMATE;
        }
        return false;
    }
    sort_order(root.order, list.count, root.sort_key);
    t.legal = legal;
    t.best = root.order[0];
    // One move left by the interface's choice is still analysed in depth.
    if (legal == 1 && !(left_out > 0 && game->analyse_mode)) {
        if (game->out_thinking) {
            char text[256];
            game->out_thinking("% 3d % 4d %5" PRIu64 " %9" PRIu64 " ", 1, thinking_score(root.move_score[t.best]),
                               (now_us() - t.t0) / 10000, shown_nodes(game));
            print_ponder_lead(game, text);
            game->out_thinking("%s\n", move_to_text(list.moves[t.best], text));
        }
        if (t.main_thread)
            analysis_done = true;
        t.depth_limit = 0;
    }
    t.root_in_check = side_in_check(game, side);
    t.best_score = root.move_score[t.best];
    t.t_last = t.t1;
    return true;
}

// Searching one root move: the move at place j of the order, to depth d (less a reduction
// for a late quiet move), in the window (alpha, beta). A fail low of the first move, or a
// fail high of any, widens the window and searches again, without the reduction; a fail
// low also grants the clock extra time. Returns the score and records it with the move's
// effort, unless the search was stopped (search_aborted).
int search_root_move(think_state_t& t, int j, int d, int alpha, int beta)
{
    game_t* game = t.game;
    root_t& root = *t.root;
    const int k = root.order[j];
    const move_t m = root.list.moves[k];
    const uint64_t snapshot = game->moves_searched;
    int reduction = 0;
    if (!is_promotion(m) && !is_capture(m) && !t.root_in_check && !root.gives_check[k])
        reduction = (j > 1 + t.lines && d > 2) + (j > 9 + t.lines && d > 6);
    make_move(game, m);
    // The window widens by a growing step on each fail, so that a score just outside it is
    // found again at little cost and a far one within a few searches.
    int step = search_params::aspiration_delta, v;
    for (;;) {
        v = -alpha_beta(game, -beta, -alpha, d - reduction, 0);
        if (game->search_aborted)
            break;
        if (v <= alpha && j == 0) {
            if (v > MATE_RANGE)
                alpha = v - 2;
            else
                alpha = v - step > -MATE ? v - step : -MATE;
            int64_t extra = elapsed_ms(game) / 2 + static_cast<int64_t>(game->increment[game->board.side_to_move]);
            game->extra_time = static_cast<int32_t>(extra < MAX_CLOCK_MS ? extra : MAX_CLOCK_MS);
            reduction = 0;
        } else if (v >= beta && beta <= MATE - 1) {
            if (v > MATE_RANGE)
                beta = v + d < MATE ? v + d : MATE;
            else
                beta = v + step < MATE ? v + step : MATE;
            reduction = 0;
        } else {
            break;
        }
        step = step * search_params::aspiration_growth / 100;
        if (step > MATE)
            step = MATE;
    }
    unmake_move(game);
    if (!game->search_aborted) {
        root.sort_key[k] = root.move_score[k] = v;
        root.effort[k] = static_cast<int32_t>(game->moves_searched - snapshot);
    }
    return v;
}

// The score v of the root move at place j of the order in iteration d: the first move
// (whatever it scored) and any move that beats the best become the best, with their line.
// Past the first iteration the user sees each change: "---" when the first move fell, "!!!"
// for a jump, else a plain line; a later move that takes over goes to the report hook.
void take_root_score(think_state_t& t, int j, int d, int reported, int v)
{
    game_t* game = t.game;
    const int k = t.root->order[j];
    const int best_score = t.best_score;
    bool new_best = false;
    if (j == 0 && v < best_score - 50 && d != 1) {
        print_change_line(game, "---", reported, t.t0, best_score, v, game->pv_len[0], game->pv_qdepth[0]);
        new_best = true;
    } else if (j == 0 || v > best_score) {
        new_best = true;
    }
    if (!new_best)
        return;
    int old_len = game->pv_len[0], old_qdepth = game->pv_qdepth[0];
    take_root_line(game, t.root->list.moves[k]);
    if (v > best_score + 50 && d != 1)
        print_change_line(game, "!!!", reported, t.t0, best_score, v, old_len, old_qdepth);
    else if (j > 0 && d != 1)
        print_change_line(game, "   ", reported, t.t0, best_score, v, old_len, old_qdepth);
    t.best_score = v;
    t.best = k;
    if (j > 0 && d != 1 && game->out_report)
        game->out_report(game, reported, v);
}

// One iteration: every legal root move searched to depth d in the order of the last
// iteration, the first in an aspiration window around the last best score (the whole range
// at depth 1), each later one in a null window above the best. Ends early when the search
// is stopped; a completed iteration becomes *last.
// The place of root move m in the root list.
int root_index(const root_t& root, move_t m)
{
    for (int i = 0; i < root.list.count; i++)
        if (root.list.moves[i] == m)
            return i;
    return 0;
}

// One iteration with several lines: the first t.lines moves of the order in the full window,
// each later one in a null window above the worst line kept (searched again in full when it
// beats it). A completed iteration becomes the shown lines and *last; a stopped one leaves
// the lines of the last completed iteration.
void search_iteration_lines(think_state_t& t, int d, int reported)
{
    game_t* game = t.game;
    root_t& root = *t.root;
    t.iterated = true;
    const int wanted = t.lines < t.legal ? t.lines : t.legal;
    working_lines.count = 0;
    if (shown_lines.count == 0) {
        game->pv[0][0] = root.list.moves[t.best];
        game->pv_len[0] = 1;
    }
    for (int j = 0; j < t.legal; j++) {
        const bool filling = working_lines.count < wanted;
        const int floor = filling ? -MATE : working_lines.line[wanted - 1].score;
        const int v = search_root_move(t, j, d, floor, filling ? MATE : floor + 1);
        if (game->search_aborted)
            break;
        if (filling || v > floor)
            insert_line(working_lines, wanted, v, root.list.moves[root.order[j]], game);
    }
    t.t_last = now_us();
    if (game->search_aborted)
        return;
    shown_lines.count = working_lines.count;
    for (int k = 0; k < working_lines.count; k++)
        shown_lines.line[k] = working_lines.line[k];
    const ranked_line_t& best = shown_lines.line[0];
    t.best = root_index(root, best.moves[0]);
    t.best_score = best.score;
    load_line(game, best);
    *t.last = {reported, best.moves[0], best.len > 1 ? best.moves[1] : 0, best.score};
}

void search_iteration(think_state_t& t, int d, int reported)
{
    game_t* game = t.game;
    if (t.lines > 1) {
        search_iteration_lines(t, d, reported);
        return;
    }
    t.iterated = true;
    game->pv_len[1] = 1;
    game->pv[0][0] = t.root->list.moves[t.best];
    game->pv_len[0] = 1;
    game->pv_qdepth[0] = game->pv_qdepth[1];
    game->pv_from_table[0] = game->pv_from_table[1];
    const int window = search_params::aspiration_delta;
    int alpha = d == 1 || is_mate_score(t.best_score) ? -MATE : t.best_score - window;
    int beta = d == 1 || is_mate_score(t.best_score) ? MATE : t.best_score + window;
    for (int j = 0; j < t.legal; j++) {
        int v = search_root_move(t, j, d, alpha, beta);
        if (game->search_aborted)
            break;
        take_root_score(t, j, d, reported, v);
        alpha = t.best_score;
        beta = t.best_score + 1;
    }
    t.t_last = now_us();
    if (!game->search_aborted)
        *t.last = {reported, t.root->list.moves[t.best], game->pv_len[0] > 1 ? game->pv[1][0] : 0, t.best_score};
}

// The thinking line of the root line for the interface: depth, score, time in centiseconds,
// nodes (counted from where the time runs), line.
void print_thinking_line(const think_state_t& t, int reported, int score)
{
    game_t* game = t.game;
    char text[256];
    game->out_thinking("% 3d % 4d %5" PRIu64 " %9" PRIu64 " ", reported, thinking_score(score),
                       (now_us() - t.t0) / 10000, shown_nodes(game));
    print_ponder_lead(game, text);
    for (int n = 0; n < game->pv_len[0] && n < MAX_PLY; n++)
        game->out_thinking("%s ", move_to_text(game->pv[n][0], text));
    game->out_thinking("\n");
}

// The root line's thinking line and report hook.
void report_line(const think_state_t& t, int reported, int score)
{
    game_t* game = t.game;
    if (game->out_thinking)
        print_thinking_line(t, reported, score);
    if (game->out_report)
        game->out_report(game, reported, score);
}

// Reporting an iteration: the summary line for the user, then the thinking line of each line
// shown.
// The one root line shown: a thinking line that would repeat the last one's score, time
// and moves is held back (a think that ends by itself still shows its last depth).
void report_one_line(const think_state_t& t, int reported, int score)
{
    game_t* game = t.game;
    const uint64_t centiseconds = (now_us() - t.t0) / 10000;
    held_depth = 0;
    if (game->out_thinking && last_shown.repeated_by(game, score, centiseconds)) {
        held_depth = reported;
        if (game->out_report)
            game->out_report(game, reported, score);
        return;
    }
    report_line(t, reported, score);
}

void report_iteration(const think_state_t& t, int reported)
{
    // A helper thread shows nothing, and must not touch the main thread's record of lines.
    if (!t.main_thread)
        return;
    game_t* game = t.game;
    if (game->out_print) {
        const uint64_t nodes = all_nodes(game);
        double ebr = nodes ? static_cast<double>(all_moves(game)) / static_cast<double>(nodes) : 0.0;
        game->out_print("[%2d] %+7.2f % 7.2f %8d     (EBR=%5.2f)     %2d /%2d ", reported, t.best_score / 100.0,
                        seconds_since(t.t0), static_cast<int>(nodes), ebr, game->pv_len[0],
                        game->pv_qdepth[0]);
        print_line_tail(game);
    }
    if (t.lines == 1) {
        report_one_line(t, reported, t.best_score);
        return;
    }
    // Several lines: each in turn as the root line, numbered, best first. A limited level
    // searches more lines than the MultiPV the user asked for: only those are shown (one line
    // without its number). A stopped iteration has nothing new to show, unless none was
    // completed: then the move it would play.
    if (game->search_aborted) {
        if (shown_lines.count == 0)
            report_line(t, reported, t.best_score);
        return;
    }
    const int asked = option_value(OPTION_MULTIPV);
    const int shown = asked < shown_lines.count ? asked : shown_lines.count;
    if (asked == 1) {  // the candidates of a limited level or of random mode: one line shown
        load_line(game, shown_lines.line[0]);
        report_one_line(t, reported, shown_lines.line[0].score);
        return;
    }
    for (int k = 0; k < shown; k++) {
        load_line(game, shown_lines.line[k]);
        game->report_line_number = asked > 1 ? k + 1 : 0;
        report_line(t, reported, shown_lines.line[k].score);
    }
    game->report_line_number = 0;
    load_line(game, shown_lines.line[0]);
}

// The next iteration searches the moves in the order of the effort they took, the best
// move first.
void order_by_effort(think_state_t& t)
{
    root_t& root = *t.root;
    const uint64_t effort = t.game->moves_searched + 1;
    root.effort[t.best] = static_cast<int32_t>(effort > INT32_MAX ? INT32_MAX : effort);
    sort_order(root.order, t.legal, root.effort);
}

// Whether no further iteration starts for lack of time: on the clock once the time used
// (pondering included) passes the soft limit, which the iterations so far set; with a fixed
// time per move, or in an infinite search, once half the move's budget is spent.
bool past_soft_limit(think_state_t& t)
{
    game_t* game = t.game;
    if (on_the_clock(game))
        return used_ms(game) >= soft_time_limit(game, &t.use);
    return elapsed_ms(game) > move_budget(game) / 2;
}

// The stop rules after iteration d, in order: a mate found that no deeper iteration can
// shorten, a stopped search, a line of the interface that stops it, the soft time limit
// passed, the depth limit. True when the think ends.
bool think_is_over(think_state_t& t, int d)
{
    game_t* game = t.game;
    if (!game->search_aborted)
        note_iteration(&t.use, t.root->list.moves[t.best], t.best_score);
    if (t.best_score > MATE_KILLER_THRESHOLD || t.best_score < -MATE_KILLER_THRESHOLD) {
        int m = MATE - (t.best_score < 0 ? -t.best_score : t.best_score);
        if (t.mate_plies == 0 || m < t.mate_plies)
            t.mate_plies = m;
        if (game->out_print)
            game->out_print("Mate in %d (%d ply)\n", m / 2 + 1, m);
        if (t.main_thread)
            analysis_done = true;
        if (t.mate_plies <= d || game->pv_len[0] == t.mate_plies)
            return true;
    }
    if (game->search_aborted) {
        // A helper that completed the depth limit ended the search.
        if (t.main_thread && threads_goal_reached())
            depth_limit_reached = true;
        return true;
    }
    if (game->input_hook && (game->input_hook(game) & 0xff)) {
        game->search_aborted = true;  // stopped by a line, as a stop inside the search would be
        return true;
    }
    // A line served by the hook may have moved the move clock's start (a pause, a ponder hit).
    t.t0 = game->think_start;
    if (game->time_up_check && past_soft_limit(t))
        return true;
    if (d + 1 >= t.depth_limit) {
        if (t.main_thread)
            depth_limit_reached = true;
        return true;
    }
    return false;
}

// The helpers stop; the move is the one the threads vote for (within the depth limit), with
// the expected reply of the thread whose result won. The main thread's own result is its
// best move so far, which may come from the iteration it was in.
void adopt_voted_result(think_state_t& t)
{
    threads_stop_search();
    if (t.lines > 1)
        return;  // the lines shown are the main thread's: the move is the best of them
    game_t* game = t.game;
    root_t& root = *t.root;
    const move_t current = root.list.moves[t.best];
    const iteration_result_t mine = {t.last->depth, current, game->pv_len[0] > 1 ? game->pv[1][0] : 0, t.best_score};
    const iteration_result_t* won = threads_vote(&mine, t.depth_limit);
    if (!won || won->move == current)
        return;
    for (int j = 0; j < t.legal; j++) {
        if (root.list.moves[root.order[j]] != won->move)
            continue;
        t.best = root.order[j];
        root.move_score[t.best] = won->score;
        game->pv[0][0] = won->move;
        game->pv[1][0] = won->reply;
        game->pv_len[0] = won->reply ? 2 : 1;
        break;
    }
}

// A level below full strength (or the random mode) picks among the lines of the last
// completed iteration; the line picked becomes the root line.
void choose_among_lines(think_state_t& t)
{
    if (t.strength.noise_cp <= 0 || shown_lines.count < 2)
        return;
    int32_t scores[MAX_MULTIPV];
    for (int k = 0; k < shown_lines.count; k++)
        scores[k] = shown_lines.line[k].score;
    const int k = choose_line(scores, shown_lines.count, t.strength.noise_cp);
    if (k == 0)
        return;
    t.best = root_index(*t.root, shown_lines.line[k].moves[0]);
    t.root->move_score[t.best] = shown_lines.line[k].score;
    load_line(t.game, shown_lines.line[k]);
}

// Finishing a think: the closing lines for the user (the move, its score, the counters),
// the move played by the main thread unless it analyses or ponders, and the reply to
// ponder on.
bool finish_think(const think_state_t& t, bool analysing)
{
    game_t* game = t.game;
    const move_t best = t.root->list.moves[t.best];
    if (game->out_print) {
        char text[256];
        uint64_t us = (t.iterated ? t.t_last : t.t1) - t.t0;
        const uint64_t nodes = all_nodes(game);
        uint64_t probes = nodes + static_cast<uint64_t>(game->tt_hits > 0 ? game->tt_hits : 0);
        double hit_rate = probes ? 100.0 * game->tt_hits / static_cast<double>(probes) : 0.0;
        double nps = us ? static_cast<double>(probes) * 1e6 / static_cast<double>(us) : 0.0;
        game->out_print(" --> %s %.2f\n", move_to_text(best, text), t.root->move_score[t.best] / 100.0);
        game->out_print("     ");
        game->out_print("\n");
        game->out_print("%" PRIu64 " nodes visited (%d [%.2f%%] in transposition table), %g nodes/s\n"
                        "%d branches pruned\n%" PRIu64 " moves searched\n",
                        nodes, game->tt_hits, hit_rate, nps, game->branches_pruned, all_moves(game));
    }
    if (t.main_thread && !analysing && !game->analyse_mode) {
        if (!game->infinite_search)
            note_engine_move(game);
        make_move(game, best);
    }
    if (game->infinite_search)
        return true;
    if (game->pv_len[0] > 1) {
        game->ponder_move = game->pv[1][0];
    } else if (t.main_thread && !analysing && !game->analyse_mode) {
        // A line cut short by the table, or by a stop early in an iteration, still has a
        // reply: the table's, else that of the last completed iteration if it chose this move.
        game->ponder_move = table_move(game);
        if (!game->ponder_move && t.last->depth > 0 && t.last->move == best)
            game->ponder_move = t.last->reply;
    }
    return true;
}

// The think of the main thread, or (main_thread false) a helper thread's search of the
// same root on its own record: no table generation, no random bonus, no flags, no move
// played, iterations from first_depth on. *last gets every completed iteration.
bool run_think(game_t* game, int depth_limit, root_t& root, bool main_thread, int first_depth,
               iteration_result_t* last, const strength_t& strength)
{
    // An analysis that a line ends ("exit", "new") while it runs still plays no move.
    const bool analysing = game->analyse_mode != 0;
    think_state_t t = {};
    t.game = game;
    t.root = &root;
    t.main_thread = main_thread;
    t.last = last;
    t.side = game->board.side_to_move;
    t.depth_limit = depth_limit > MAX_SEARCH_DEPTH ? MAX_SEARCH_DEPTH : depth_limit;
    t.strength = strength;
    t.lines = 1;
    if (main_thread) {
        t.lines = option_value(OPTION_MULTIPV);
        if (strength.noise_cp > 0 && strength.lines > t.lines)
            t.lines = strength.lines;
        shown_lines.count = 0;
    }

    if (!start_think(t) || !examine_root_moves(t))
        return false;
    // A level with a node budget thinks alone: helpers would search more than its budget.
    if (main_thread && t.depth_limit > 1 && !strength.nodes)
        threads_start_search(game, t.depth_limit);
    for (int d = first_depth, reported = first_depth + 1; t.depth_limit > 1; d++, reported++) {
        if (d + 1 < t.depth_limit && threads_skips_iteration(d))
            continue;
        search_iteration(t, d, reported);
        if (!main_thread && !game->search_aborted)
            threads_completed(reported);
        // Times shown run from the move clock's start: a pause or a ponder hit moved it.
        t.t0 = game->think_start;
        report_iteration(t, reported);
        order_by_effort(t);
        if (think_is_over(t, d))
            break;
    }
    // A think that ended by itself shows the depth it reached; one that a line or the clock
    // stopped has nothing new to show.
    if (main_thread && held_depth && game->out_thinking && !game->search_aborted)
        print_thinking_line(t, held_depth, t.best_score);
    if (main_thread) {
        adopt_voted_result(t);
        choose_among_lines(t);
    }
    return finish_think(t, analysing);
}

}  // namespace

namespace {

// The level a think plays at: the strength limit, else XBoard's random mode; an analysis
// searches at full strength.
strength_t playing_strength(const game_t* game)
{
    if (game->analyse_mode)
        return FULL_STRENGTH;
    strength_t s = current_strength(game->variant_name);
    if (!s.limited && game->random_mode)
        s = random_mode_strength(game->ply);
    return s;
}

}  // namespace

bool think(game_t* game, int depth_limit)
{
    static root_t root;  // one think at a time; kept off the stack
    iteration_result_t last;
    const strength_t strength = playing_strength(game);
    const uint64_t node_limit = game->node_limit;
    if (strength.nodes && (!node_limit || strength.nodes < node_limit))
        game->node_limit = strength.nodes;
    bool played = run_think(game, depth_limit, root, true, 1, &last, strength);
    game->node_limit = node_limit;
    return played;
}

void helper_think(game_t* record, int first_depth, iteration_result_t* result)
{
    root_t root;
    run_think(record, MAX_SEARCH_DEPTH, root, false, first_depth, result, FULL_STRENGTH);
}

move_t pondered_move() { return pondering.hit ? 0 : pondering.expected; }

bool ponder_hit(game_t* game, uint64_t start_us)
{
    if (!pondering.expected || pondering.hit || pondering.saved.node_limit)
        return false;
    pondering.hit = true;
    game->infinite_search = 0;
    game->input_hook = pondering.saved.input_hook;
    // A clock command served during the pondering installed the check of its mode.
    if (game->time_up_check == input_time_up)
        game->time_up_check = pondering.saved.time_up_check;
    game->extra_time = 0;
    count_pondering(game, start_us);
    game->think_start = start_us;
    nodes_shown_from = all_moves(game);
    return true;
}

bool ponder_driver(game_t* game)
{
    pondering = {game->ponder_move, save_settings(game), false};
    game->node_limit = 0;
    game->infinite_search = 1;
    make_move(game, pondering.expected);
    game->input_hook = ponder_input_hook;
    set_infinite_time(game);
    bool played = think(game, MAX_SEARCH_DEPTH);
    const pondering_t p = pondering;
    pondering = {};
    if (p.hit)
        return played;  // the think after the hit always plays: it was searching
    if (played)
        unmake_move(game);
    unmake_move(game);
    restore_settings(game, p.saved, p.expected);
    // A search that no line stopped ended on its own (a forced result, or the depth limit):
    // it is not started again on the same move.
    if (!game->search_aborted)
        game->ponder_move = 0;
    return false;
}

bool analyse_driver(game_t* game)
{
    const saved_settings_t saved = save_settings(game);
    game->infinite_search = 1;
    game->node_limit = 0;
    set_infinite_time(game);
    // A line read inside the search may have ended the analysis already; one that the
    // command loop must serve ends this call too (the loop starts the analysis again).
    while (game->analyse_mode) {
        if (!analysis_done) {
            game_reserve_history(game);
            // A search that reached the depth limit, or a finished game, has analysed the
            // position as far as it goes: wait for a line instead of repeating it.
            if (!think(game, MAX_SEARCH_DEPTH) || depth_limit_reached)
                analysis_done = true;
        } else {
            // Nothing left to search: sleep until a line arrives instead of spinning.
            input_wait(100);
        }
        if (game->analyse_mode && game->input_hook && game->input_hook(game))
            break;
    }
    restore_settings(game, saved, 0);
    return true;
}
