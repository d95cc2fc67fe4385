#include "uci.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board.h"
#include "game.h"
#include "hashtable.h"
#include "platform.h"
#include "movegen.h"
#include "movetext.h"
#include "number.h"
#include "options.h"
#include "play.h"
#include "search.h"
#include "search_params.h"
#include "threads.h"
#include "timer.h"
#include "variants.h"
#include "version.h"
#include "wdl.h"
#include "xboard.h"

namespace {

// ---------------------------------------------------------------------------
// Options

constexpr uint64_t TT_ENTRY_BYTES = sizeof(tt_entry_t);
// The XBoard side's default table in MiB.
constexpr uint64_t HASH_DEFAULT_MB = TT_DEFAULT_ENTRIES * TT_ENTRY_BYTES / 1048576;
static_assert(HASH_DEFAULT_MB == 24);
// The largest count a 32-bit spin box holds; "memory" reads counts at least this large.
constexpr uint64_t HASH_MAX_MB = INT32_MAX;

// ---------------------------------------------------------------------------
// Session state

game_t* game = nullptr;
int variant_index = 0;  // in variant_records
uint64_t hash_mb = HASH_DEFAULT_MB;
bool ponder_option = false;
char line[PROTOCOL_LINE_BYTES];
// Why the last "position" left no position to search (empty when there is one): a "go"
// then answers "bestmove 0000" rather than a move of another position.
char no_position[256];
move_t root_moves[MAX_MOVES];

constexpr int64_t NOT_GIVEN = INT64_MIN;

// The limits of one "go".
struct go_t {
    int64_t time[2];  // wtime, btime; NOT_GIVEN when absent (a clock below zero has run out)
    int64_t increment[2];
    int64_t moves_to_go;
    int64_t move_time;
    int64_t depth;
    int64_t nodes;
    int64_t mate;
    bool infinite;
    bool ponder;
};

// State of the search in progress.
go_t current_go;
int root_side = white;  // the side to move at the root (the board changes while searching)
bool stop_requested = false;
bool quit_requested = false;
bool pondering = false;           // "go ponder" before its "ponderhit"
game_hook_t clock_check = nullptr;  // the time check the clock functions installed
uint64_t go_start_us = 0;
move_t line_best = 0, line_reply = 0;  // the first two moves of the last reported line
// The last "info depth" line (its depth as the stamp): a report that repeats it (an
// iteration's end after its new best move) is not sent again.
shown_line_t last_reported;

bool same_word(const char* a, const char* b)
{
    for (; *a && *b; a++, b++) {
        char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
        char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (x != y)
            return false;
    }
    return *a == *b;
}

// The next blank-separated word of *p, cut off in place; null at the end of the text.
char* next_word(char** p)
{
    char* s = *p;
    while (is_white_space(*s))
        s++;
    if (!*s) {
        *p = s;
        return nullptr;
    }
    char* word = s;
    while (*s && !is_white_space(*s))
        s++;
    if (*s)
        *s++ = 0;
    *p = s;
    return word;
}

// A decimal integer filling the whole word (sign allowed); false when it is none.
bool read_integer(const char* word, int64_t* value)
{
    if (!word || !*word)
        return false;
    char* end = nullptr;
    long long v = std::strtoll(word, &end, 10);
    if (*end)
        return false;
    *value = v;
    return true;
}

int32_t clamp_to_int32(int64_t v) { return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < 0 ? 0 : v); }

__attribute__((format(printf, 1, 2))) int info_string(const char* format, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    return protocol_print("info string %s\n", text);
}

// Reads one command line; false at the end of input. A line longer than the buffer is
// dropped whole, so that its tail is not read as a command.
bool read_command()
{
    if (!std::fgets(line, sizeof line, stdin))
        return false;
    if (!std::strchr(line, '\n') && !std::feof(stdin)) {
        int c;
        while ((c = std::getc(stdin)) != EOF && c != '\n') {
        }
        info_string("line too long, ignored");
        line[0] = 0;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The game

// Installs the UCI side's output on a game: no XBoard thinking lines, reports as "info".
void report_line(game_t* g, int depth, int score);

void install_hooks(game_t* g)
{
    g->out_print = nullptr;
    g->out_thinking = nullptr;
    g->out_report = report_line;
}

uint64_t hash_entries() { return hash_mb * 1048576u / TT_ENTRY_BYTES; }

void say_if_reduced(bool full_size)
{
    if (!full_size && game)
        info_string("Hash table reduced to %" PRIu64 " entries", game->tt_size);
}

// Replaces the game by a fresh one of the selected variant; false (no game) on failure.
bool new_game()
{
    game_free(game);
    bool full_size = true;
    game = game_create(variant_records[variant_index].set_up, hash_entries(), &full_size);
    if (!game) {
        info_string("could not create a game");
        return false;
    }
    say_if_reduced(full_size);
    install_hooks(game);
    no_position[0] = 0;
    return true;
}

bool have_game() { return game || new_game(); }

// A fresh table of the same size: new zeroed memory, so that a large table is not written
// through page by page.
void clear_table(game_t* g) { say_if_reduced(tt_set_size(g, g->tt_size)); }

// ---------------------------------------------------------------------------
// Moves

// The engine's coordinate text of m (the text other UCI engines write for the variants).
const char* move_text(move_t m, char* buf) { return move_to_coordinates(m, buf); }

// The legal move a text names in the current position, or 0.
move_t read_move(game_t* g, const char* text) { return read_move_text(g, text); }

bool has_legal_move(game_t* g, move_t* first)
{
    movelist_t list;
    generate_moves(&list, g, g->board.side_to_move);
    for (int i = 0; i < list.count; i++)
        if (move_is_legal(&g->board, list.moves[i])) {
            if (first)
                *first = list.moves[i];
            return true;
        }
    return false;
}

// ---------------------------------------------------------------------------
// position

// Whether the position just read can be played: both sides have a king and the side that
// has just moved is not in check.
bool position_is_playable(game_t* g)
{
    const board_t* b = &g->board;
    return royal_pieces(b, white) && royal_pieces(b, black) && !side_in_check(g, 1 - b->side_to_move);
}

// Sets up "startpos | fen FEN [moves M...]" (args is cut up in place). An unreadable FEN
// leaves no position (the reason in no_position); a move that is unreadable or illegal
// ends the list.
void set_position(char* args)
{
    char* p = args;
    char* word = next_word(&p);
    char fen[4096] = "";
    no_position[0] = 0;
    if (word && same_word(word, "startpos")) {
        std::snprintf(fen, sizeof fen, "%s", game->start_fen ? game->start_fen : "");
        word = next_word(&p);
    } else if (word && same_word(word, "fen")) {
        fen[0] = 0;
        size_t n = 0;
        while ((word = next_word(&p)) && !same_word(word, "moves")) {
            int w = std::snprintf(fen + n, sizeof fen - n, "%s%s", n ? " " : "", word);
            if (w < 0 || static_cast<size_t>(w) >= sizeof fen - n) {
                std::snprintf(no_position, sizeof no_position, "FEN too long");
                break;
            }
            n += static_cast<size_t>(w);
        }
    } else {
        std::snprintf(no_position, sizeof no_position, "position needs startpos or fen");
    }
    if (!no_position[0] && !fen_is_readable(fen))
        std::snprintf(no_position, sizeof no_position, "unreadable FEN");
    if (!no_position[0]) {
        fen_read(game, fen);
        if (!position_is_playable(game))
            std::snprintf(no_position, sizeof no_position,
                          "FEN without a king on each side or with the side not to move in check");
    }
    if (no_position[0]) {
        // Nothing of the last position may be searched: the board is the variant's start,
        // but "go" refuses until a "position" sets one up.
        fen_read(game, game->start_fen);
        info_string("%s, no position to search: %s", no_position, fen);
        return;
    }
    if (word && !same_word(word, "moves")) {
        info_string("expected moves, found: %s", word);
        return;
    }
    while ((word = next_word(&p))) {
        move_t m = read_move(game, word);
        if (!m) {
            info_string("illegal or unreadable move %s, the moves stop before it", word);
            break;
        }
        make_move(game, m);
    }
}

void position_command(char* args)
{
    if (have_game())
        set_position(args);
}

// ---------------------------------------------------------------------------
// Search output

int hash_permille(const tt_t* tt)
{
    if (!tt)
        return 0;
    uint64_t n = tt->size + 3 < 1000 ? tt->size + 3 : 1000, used = 0;
    for (uint64_t i = 0; i < n; i++) {
        const tt_entry_t e = tt_slot(tt, i);
        used += e.key != 0 && e.generation == tt->generation;
    }
    return static_cast<int>(used * 1000 / n);
}

// A line built piece by piece in a fixed buffer; what does not fit is cut off.
struct text_line_t {
    char text[2048] = "";
    size_t n = 0;

    __attribute__((format(printf, 2, 3))) void add(const char* format, ...)
    {
        if (n >= sizeof text - 1)
            return;
        va_list ap;
        va_start(ap, format);
        int w = std::vsnprintf(text + n, sizeof text - n, format, ap);
        va_end(ap);
        n = w < 0 || static_cast<size_t>(w) >= sizeof text - n ? sizeof text - 1 : n + static_cast<size_t>(w);
    }
};

void report_line(game_t* g, int depth, int score)
{
    // An iteration cut short starts its line afresh: with the same first move it adds
    // nothing to the line already reported, and the longer line keeps the expected reply.
    if (g->search_aborted && g->pv_len[0] <= 1 && g->pv[0][0] == line_best)
        return;
    int pv_len = g->pv_len[0] < MAX_PLY ? g->pv_len[0] : MAX_PLY;
    // One line per depth, unless the line or the score changes.
    if (last_reported.repeated_by(g, score, static_cast<uint64_t>(depth)))
        return;
    text_line_t out;
    uint64_t ms = (now_us() - go_start_us) / 1000;
    // Nodes as the XBoard thinking line and the node limit count them: moves searched, by
    // every thread.
    uint64_t nodes = g->moves_searched + threads_moves_now();
    uint64_t nps = ms ? nodes * 1000 / ms : nodes * 1000;
    out.add("info depth %d seldepth %d ", depth, pv_len > depth ? pv_len : depth);
    if (g->report_line_number > 0)
        out.add("multipv %d ", g->report_line_number);
    if (is_mate_score(score)) {
        int plies = MATE - (score < 0 ? -score : score);  // one less than the plies to the mate
        out.add("score mate %d ", score < 0 ? -(plies + 2) / 2 : (plies + 2) / 2);
    } else {
        out.add("score cp %d ", score);
    }
    if (option_value(OPTION_SHOW_WDL)) {
        const wdl_t wdl = wdl_of_score(score, static_cast<int>(g->ply));
        out.add("wdl %d %d %d ", wdl.win, wdl.draw, wdl.loss);
    }
    out.add("nodes %" PRIu64 " nps %" PRIu64 " time %" PRIu64 " hashfull %d pv", nodes, nps, ms,
        hash_permille(g->tt));
    for (int k = 0; k < pv_len; k++) {
        char buf[16];
        out.add(" %s", move_text(g->pv[k][0], buf));
    }
    protocol_print("%s\n", out.text);
    if (g->report_line_number > 1)
        return;  // the expected reply is the best line's
    line_best = pv_len > 0 ? g->pv[0][0] : 0;
    line_reply = pv_len > 1 ? g->pv[1][0] : 0;
}

// ---------------------------------------------------------------------------
// Lines read while a search runs

void apply_time_limits(game_t* g);

// Serves a line that arrives during a search.
void serve_search_line(char* text)
{
    char* p = text;
    char* word = next_word(&p);
    if (!word)
        return;
    if (same_word(word, "isready")) {
        protocol_print("readyok\n");
    } else if (same_word(word, "stop")) {
        stop_requested = true;
    } else if (same_word(word, "ponderhit")) {
        if (pondering) {
            // Now a normal think on the clock given with "go ponder", timed from here.
            pondering = false;
            game->infinite_search = 0;
            apply_time_limits(game);
            count_pondering(game, now_us());
            start_move_clock(game);
        }
    } else if (same_word(word, "quit")) {
        quit_requested = stop_requested = true;
    } else if (same_word(word, "debug")) {
    } else {
        info_string("%s is not served during a search", word);
    }
}

// The search's time check and input hook: serves the waiting lines, then asks the clock.
int search_poll(game_t* g)
{
    while (!stop_requested && input_waiting()) {
        if (!read_command()) {
            quit_requested = stop_requested = true;  // the interface has gone
            break;
        }
        serve_search_line(line);
    }
    if (stop_requested)
        return 1;
    if (pondering || current_go.infinite)
        return 0;
    return clock_check ? clock_check(g) : 0;
}

// The time mode of a "go", through the clock's own functions: a fixed time per move, the
// move budget of a clock (with its safety margin), or no time limit at all.
void apply_time_limits(game_t* g)
{
    const go_t& go = current_go;
    const int side = root_side;
    if (go.move_time >= 0) {
        set_fixed_time(g, clamp_to_int32(go.move_time > 0 ? go.move_time : 1));
    } else if (go.time[side] != NOT_GIVEN) {
        int64_t cs = go.time[side] > 0 ? go.time[side] / 10 : 0;
        apply_time_command(g, static_cast<int>(cs > INT32_MAX ? INT32_MAX : cs), 0);
        for (int c = 0; c < 2; c++)
            g->increment[c] = clamp_to_int32(go.increment[c]);
        g->moves_to_go = clamp_to_int32(go.moves_to_go);
    } else {
        set_fixed_time(g, INT32_MAX);  // depth, nodes, mate or nothing: only they end it
    }
    clock_check = g->time_up_check;
    g->time_up_check = search_poll;
}

// After a search has ended on its own in infinite or ponder mode: waits for "stop" (or
// "ponderhit") before the best move may be sent.
void wait_for_stop()
{
    while (!stop_requested && (pondering || current_go.infinite)) {
        if (!read_command()) {
            quit_requested = stop_requested = true;
            return;
        }
        serve_search_line(line);
    }
}

// ---------------------------------------------------------------------------
// go

void print_root_move(move_t m, uint64_t nodes, void*)
{
    char buf[16];
    protocol_print("%s: %" PRIu64 "\n", move_text(m, buf), nodes);
}

// "go perft N": the leaf count below each root move, then the total.
void go_perft(game_t* g, int64_t depth)
{
    if (depth < 1 || depth > 64) {
        info_string("perft depth must be 1 to 64");
        return;
    }
    if (!game_reserve_history(g))
        return;
    uint64_t total = perft_divide(g, static_cast<int>(depth), print_root_move, nullptr);
    protocol_print("\nNodes searched: %" PRIu64 "\n\n", total);
}

bool is_go_keyword(const char* w)
{
    static const char* const keywords[] = {"wtime", "btime", "winc", "binc", "movestogo", "movetime", "depth",
                                           "nodes", "mate", "infinite", "ponder", "searchmoves", "perft"};
    for (const char* k : keywords)
        if (same_word(w, k))
            return true;
    return false;
}

void send_best_move(move_t best, move_t reply)
{
    char a[16], b[16];
    if (!best)
        protocol_print("bestmove 0000\n");
    else if (reply)
        protocol_print("bestmove %s ponder %s\n", move_text(best, a), move_text(reply, b));
    else
        protocol_print("bestmove %s\n", move_text(best, a));
}

// The reply of the last reported line when it follows best and is legal after it; when
// the line ends after best, the reply the table keeps.
move_t expected_reply(game_t* g, move_t best)
{
    if (!best)
        return 0;
    if (line_best != best || !line_reply) {
        make_move(g, best);
        move_t reply = table_move(g);
        unmake_move(g);
        return reply;
    }
    make_move(g, best);
    movelist_t list;
    generate_moves(&list, g, g->board.side_to_move);
    bool found = false;
    for (int i = 0; i < list.count && !found; i++)
        found = list.moves[i] == line_reply && move_is_legal(&g->board, line_reply);
    unmake_move(g);
    return found ? line_reply : 0;
}

void go_command(char* args)
{
    if (!have_game())
        return;
    if (no_position[0]) {
        info_string("no position to search: %s in the last position command", no_position);
        send_best_move(0, 0);
        return;
    }
    go_t go = {{NOT_GIVEN, NOT_GIVEN}, {0, 0}, 0, -1, 0, 0, 0, false, false};
    int root_count = 0;
    bool in_searchmoves = false;
    char* p = args;
    char* pending = nullptr;  // a keyword read where a number was expected
    for (char* word; (word = pending ? pending : next_word(&p));) {
        pending = nullptr;
        int64_t* target = nullptr;
        if (same_word(word, "infinite")) {
            go.infinite = true;
        } else if (same_word(word, "ponder")) {
            go.ponder = true;
        } else if (same_word(word, "searchmoves")) {
            in_searchmoves = true;
            continue;
        } else if (same_word(word, "perft")) {
            int64_t depth = 0;
            if (!read_integer(next_word(&p), &depth))
                depth = 0;
            go_perft(game, depth);
            return;
        } else if (same_word(word, "wtime")) {
            target = &go.time[white];
        } else if (same_word(word, "btime")) {
            target = &go.time[black];
        } else if (same_word(word, "winc")) {
            target = &go.increment[white];
        } else if (same_word(word, "binc")) {
            target = &go.increment[black];
        } else if (same_word(word, "movestogo")) {
            target = &go.moves_to_go;
        } else if (same_word(word, "movetime")) {
            target = &go.move_time;
        } else if (same_word(word, "depth")) {
            target = &go.depth;
        } else if (same_word(word, "nodes")) {
            target = &go.nodes;
        } else if (same_word(word, "mate")) {
            target = &go.mate;
        } else if (in_searchmoves) {
            move_t m = read_move(game, word);
            if (!m)
                info_string("searchmoves: %s is not a legal move here", word);
            else if (root_count < MAX_MOVES)
                root_moves[root_count++] = m;
            continue;
        } else {
            info_string("unknown go argument %s", word);
        }
        in_searchmoves = false;
        if (target) {
            char* value = next_word(&p);
            if (!read_integer(value, target)) {
                info_string("%s needs a number", word);
                if (value && is_go_keyword(value))
                    pending = value;
            }
        }
    }

    current_go = go;
    root_side = game->board.side_to_move;
    stop_requested = quit_requested = false;
    pondering = go.ponder;
    line_best = line_reply = 0;
    last_reported = {};
    go_start_us = now_us();
    game->root_moves = root_moves;
    game->root_move_count = root_count;
    game->node_limit = go.nodes > 0 ? static_cast<uint64_t>(go.nodes) : 0;
    game->analyse_mode = 0;
    if (pondering || go.infinite) {
        set_infinite_time(game);
        game->infinite_search = 1;
        clock_check = nullptr;
        game->time_up_check = search_poll;
    } else {
        game->infinite_search = 0;
        apply_time_limits(game);
    }
    game->input_hook = search_poll;
    int depth = MAX_SEARCH_DEPTH;
    if (go.depth > 0)
        depth = go.depth < MAX_SEARCH_DEPTH ? static_cast<int>(go.depth) : MAX_SEARCH_DEPTH;
    else if (go.mate > 0)
        depth = go.mate < (MAX_SEARCH_DEPTH - 1) / 2 ? static_cast<int>(2 * go.mate + 1) : MAX_SEARCH_DEPTH;

    move_t best = 0, reply = 0;
    if (!game_reserve_history(game)) {
        info_string("out of memory for the game history");
    } else if (think(game, depth)) {
        best = game->move_history[game->ply - 1];
        unmake_move(game);
        reply = expected_reply(game, best);
    } else if (has_legal_move(game, &best)) {
        // A position the rules have already drawn (fifty moves, repetition): still a move.
        info_string("the game is drawn by rule here");
    }
    game->root_moves = nullptr;
    game->root_move_count = 0;
    game->infinite_search = 0;
    wait_for_stop();
    pondering = false;
    current_go.infinite = false;
    if (quit_requested)
        return;
    send_best_move(best, reply);
}

// ---------------------------------------------------------------------------
// uci, setoption and the command loop

void print_identity()
{
    protocol_print("id name Tarnwick %s\n", engine_version);
    protocol_print("id author the Tarnwick developers\n");
    protocol_print("option name UCI_Variant type combo default %s", variant_uci_name(variant_records[0]));
    for (const variant_record_t& v : variant_records)
        protocol_print(" var %s", variant_uci_name(v));
    protocol_print("\n");
    protocol_print("option name Hash type spin default %" PRIu64 " min 1 max %" PRIu64 "\n", HASH_DEFAULT_MB,
                   HASH_MAX_MB);
    protocol_print("option name Clear Hash type button\n");
    protocol_print("option name Ponder type check default false\n");
    protocol_print("option name Threads type spin default 1 min 1 max %d\n", MAX_CORES);
    print_uci_options(protocol_print);
    if (search_params::tuning_build)
        for (int i = 0; i < search_params::count; i++) {
            const search_params::param_info_t& p = search_params::table[i];
            protocol_print("option name %s type spin default %d min %d max %d\n", p.name, search_params::get(i),
                           p.lowest, p.highest);
        }
    protocol_print("uciok\n");
}

// A search parameter of a tuning build: true when name is one (a bad value is said and
// leaves it unchanged).
bool search_param_option(const char* name, const char* value)
{
    for (int i = 0; i < search_params::count; i++) {
        const search_params::param_info_t& p = search_params::table[i];
        if (!same_word(name, p.name))
            continue;
        int64_t v = 0;
        if (!read_integer(value, &v) || v < p.lowest || v > p.highest || !search_params::set(p.name, static_cast<int>(v)))
            info_string("%s must be %d to %d, unchanged", p.name, p.lowest, p.highest);
        return true;
    }
    return false;
}

void setoption_command(char* args)
{
    // "name" WORDS ["value" WORDS]: names and values may hold blanks.
    char* p = args;
    char* word = next_word(&p);
    if (!word || !same_word(word, "name")) {
        info_string("setoption needs name");
        return;
    }
    char name[256] = "", value[256] = "";
    char* target = name;
    for (; (word = next_word(&p));) {
        if (target == name && same_word(word, "value")) {
            target = value;
            continue;
        }
        size_t n = std::strlen(target);
        std::snprintf(target + n, sizeof name - n, "%s%s", n ? " " : "", word);
    }
    if (same_word(name, "UCI_Variant")) {
        for (int i = 0; i < VARIANT_COUNT; i++)
            if (same_word(value, variant_uci_name(variant_records[i]))) {
                variant_index = i;
                new_game();
                return;
            }
        info_string("unknown variant %s, UCI_Variant unchanged", value);
    } else if (same_word(name, "Hash")) {
        int64_t mb = 0;
        if (!read_integer(value, &mb) || mb < 1 || static_cast<uint64_t>(mb) > HASH_MAX_MB) {
            info_string("Hash must be 1 to %" PRIu64 ", unchanged", HASH_MAX_MB);
            return;
        }
        hash_mb = static_cast<uint64_t>(mb);
        if (game)
            say_if_reduced(tt_set_size(game, hash_entries()));
    } else if (same_word(name, "Clear Hash")) {
        if (game)
            clear_table(game);
    } else if (same_word(name, "Threads")) {
        // As XBoard's "cores": the searching threads from the next search on.
        int64_t n = 0;
        if (!read_integer(value, &n) || n < 1 || n > MAX_CORES || !threads_set_cores(static_cast<int>(n)))
            info_string("Threads must be 1 to %d, unchanged", MAX_CORES);
    } else if (same_word(name, "Ponder")) {
        if (same_word(value, "true"))
            ponder_option = true;
        else if (same_word(value, "false"))
            ponder_option = false;
        else
            info_string("Ponder must be true or false, unchanged");
    } else if (int option = find_option(name, IN_UCI); option >= 0) {
        char error[256];
        if (!set_option(static_cast<option_e>(option), value, error, sizeof error))
            info_string("%s", error);
    } else if (search_params::tuning_build && search_param_option(name, value)) {
        return;
    } else {
        info_string("unknown option %s", name);
    }
}

void uci_command(char* text)
{
    char* p = text;
    char* word = next_word(&p);
    if (!word)
        return;
    if (same_word(word, "uci")) {
        print_identity();
    } else if (same_word(word, "isready")) {
        protocol_print("readyok\n");
    } else if (same_word(word, "ucinewgame")) {
        if (game && game_reset(game)) {
            install_hooks(game);
            no_position[0] = 0;
        } else {
            new_game();
        }
    } else if (same_word(word, "setoption")) {
        setoption_command(p);
    } else if (same_word(word, "position")) {
        position_command(p);
    } else if (same_word(word, "go")) {
        go_command(p);
    } else if (same_word(word, "stop") || same_word(word, "ponderhit") || same_word(word, "debug")) {
        // Nothing is searched: nothing to stop.
    } else if (same_word(word, "quit")) {
        quit_requested = true;
    } else {
        info_string("unknown command %s", word);
    }
}

}  // namespace

bool uci_requested(const char* text)
{
    while (is_white_space(*text))
        text++;
    if (std::strncmp(text, "uci", 3) != 0)
        return false;
    for (text += 3; *text; text++)
        if (!is_white_space(*text))
            return false;
    return true;
}

int uci_main()
{
    set_print_hook(nullptr);
    set_thinking_hook(nullptr);
    set_printf_hook(info_string);
    // The start-up prompt came before "uci": end its line, as "xboard" does.
    protocol_print("\n");
    print_identity();
    new_game();
    quit_requested = false;
    while (!quit_requested && read_command())
        uci_command(line);
    threads_end();  // the helpers share the game's table
    game_free(game);
    game = nullptr;
    return 0;
}
