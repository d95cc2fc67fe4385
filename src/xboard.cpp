#include "xboard.h"

#include <chrono>
#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bitboard.h"
#include "commands.h"
#include "evaluate.h"
#include "game.h"
#include "genrand.h"
#include "hashtable.h"
#include "hashkey.h"
#include "platform.h"
#include "play.h"
#include "search.h"
#include "movegen.h"
#include "movetext.h"
#include "number.h"
#include "options.h"
#include "square.h"
#include "threads.h"
#include "timer.h"
#include "uci.h"
#include "variants.h"
#include "version.h"

// ---------------------------------------------------------------------------
// Process-wide state of the protocol driver

namespace {

bool prompt_on = true;
game_factory_t game_factory = new_chess_game;
bool ponder_enabled = false;
char* output_buffer = nullptr;
char input_line[PROTOCOL_LINE_BYTES];
movelist_t current_moves;

// State of the command loop.
game_t* game = nullptr;
int engine_side = black;
bool engine_active = true;
int search_depth = MAX_SEARCH_DEPTH;
int nps_rate = -1;
int64_t move_time_ms = 0;  // fixed time per move from "st"; 0 = none
uint64_t hash_entries = TT_DEFAULT_ENTRIES;
char line[PROTOCOL_LINE_BYTES];
int depth_cap = 0;  // a harness's upper bound on the depth limit; 0 = none
bool fixed_time_control = false;  // the last time control was "st", not "level"
bool paused = false;              // "pause" between searches: no search starts until "resume"
uint64_t line_read_at = 0;        // when the line being served was read (now_us)
uint64_t move_sent_at = 0;        // when the engine's last move was sent

// What the engine does while a line arrives. The first three index command_t::during.
enum activity_e : uint8_t { THINKING, PONDERING, ANALYSING, IDLE };
activity_e activity = IDLE;  // set while lines are served during a search

// How a search that a line ended is concluded.
enum stop_e : uint8_t { NO_STOP, STOP_MOVE_NOW, STOP_ABANDON };
stop_e search_stop = NO_STOP;
bool input_ended = false;  // standard input ended during a search
bool thinking_silenced = false;
print_hook_t silenced_thinking = nullptr;  // the game's thinking hook while a stopped search is silenced

bool engine_opponent = false;  // "computer" since the last "new"

bool exact(const char* text, const char* word) { return std::strcmp(text, word) == 0; }
bool prefix(const char* text, const char* word) { return std::strncmp(text, word, std::strlen(word)) == 0; }
bool contains(const char* text, const char* word) { return std::strstr(text, word) != nullptr; }

// The text after the first n characters, or an empty text for a shorter line.
const char* argument(const char* text, size_t n) { return std::strlen(text) > n ? text + n : ""; }

// Cuts the line at its first line feed and removes the white space before it.
void trim_line_end(char* text)
{
    char* end = std::strchr(text, '\n');
    if (!end)
        return;
    while (end > text && is_white_space(end[-1]))
        end--;
    *end = 0;
}

const char* skip_white_space(const char* text)
{
    while (is_white_space(*text))
        text++;
    return text;
}

[[noreturn]] void quit_program()
{
    threads_end();  // the helpers share the game's table
    game_free(game);
    game = nullptr;
    std::free(output_buffer);
    output_buffer = nullptr;
    std::exit(0);
}

// Creates a game of the current variant with the requested table; tells the user when
// the table came out smaller than asked for.
game_t* create_game()
{
    bool full_size = true;
    game_t* g = game_create(game_factory, hash_entries, &full_size);
    if (g && !full_size)
        protocol_telluser("Hash table reduced to %" PRIu64 " entries\n", g->tt_size);
    return g;
}

// Replaces the game by a fresh one; false (no game) when that failed.
bool replace_game()
{
    game_free(game);
    game = create_game();
    if (!game) {
        protocol_print("telluser Could not initialise game!\n");
        return false;
    }
    return true;
}

// Whether m is a legal move of the current position.
bool is_legal_move(const game_t* g, move_t m)
{
    if (!m)
        return false;
    movelist_t list;
    generate_moves(&list, g, g->board.side_to_move);
    for (int i = 0; i < list.count; i++)
        if (list.moves[i] == m)
            return move_is_legal(&g->board, m);
    return false;
}

void print_hint(const game_t* g)
{
    if (g->ponder_move)
        protocol_print("Hint: %s\n", move_to_text(g->ponder_move, nullptr));
}

void take_back(game_t* g)
{
    if (g->ply > 0)
        unmake_move(g);
    g->ponder_move = 0;
}

// Reads one line into buf; false at the end of input.
bool read_line(char* buf, int size)
{
    if (!std::fgets(buf, size, stdin))
        return false;
    trim_line_end(buf);
    return true;
}

// Formats into the output buffer (a reply cut at its end still ends its line) and writes
// it to standard output in one piece, after the prefix.
__attribute__((format(printf, 2, 0))) int write_output(const char* prefix, const char* format, va_list ap)
{
    if (!output_buffer)
        return 0;
    constexpr int longest = static_cast<int>(PROTOCOL_LINE_BYTES) - 1;
    int n = std::vsnprintf(output_buffer, PROTOCOL_LINE_BYTES, format, ap);
    if (n > longest)
        output_buffer[longest - 1] = '\n';
    std::printf("%s%s", prefix, output_buffer);
    return n < 0 ? 0 : (n > longest ? longest : n);
}

// ---------------------------------------------------------------------------
// Lines kept during a search, served in order by the command loop once it is over. Each
// entry is the time it was read (8 bytes) and the text with its terminating NUL. The
// buffer holds at least one line of the longest length read, so no line is ever lost: a
// search stops reading when the room for one more is gone.

char kept_lines[2 * sizeof input_line + 64];
size_t kept_size = 0;

constexpr size_t kept_entry_max = sizeof(uint64_t) + sizeof input_line;

bool room_for_a_line() { return sizeof kept_lines - kept_size >= kept_entry_max; }

void keep_line(const char* text, uint64_t read_at)
{
    size_t n = std::strlen(text) + 1;
    if (n > sizeof input_line || sizeof kept_lines - kept_size < sizeof read_at + n)
        return;  // never: room_for_a_line() is asked before each read
    std::memcpy(kept_lines + kept_size, &read_at, sizeof read_at);
    std::memcpy(kept_lines + kept_size + sizeof read_at, text, n);
    kept_size += sizeof read_at + n;
}

// Takes the oldest kept line into buf (which holds a line of input_line's size).
bool take_kept_line(char* buf, uint64_t* read_at)
{
    if (kept_size == 0)
        return false;
    std::memcpy(read_at, kept_lines, sizeof *read_at);
    const char* text = kept_lines + sizeof *read_at;
    size_t n = std::strlen(text) + 1;
    std::memcpy(buf, text, n);
    size_t entry = sizeof *read_at + n;
    std::memmove(kept_lines, kept_lines + entry, kept_size - entry);
    kept_size -= entry;
    return true;
}

// A line waits for the command loop: kept, or not yet read.
bool line_waiting() { return kept_size > 0 || input_waiting(); }

}  // namespace

int protocol_print(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = write_output("", format, ap);
    va_end(ap);
    return n;
}

int protocol_telluser(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = write_output("telluser ", format, ap);
    va_end(ap);
    return n;
}

// ---------------------------------------------------------------------------
// The commands

namespace {

// Which steps of the engine turn follow a command.
enum pass_e { PASS_FULL, PASS_ANALYSIS_ONLY, PASS_END };

bool take_line(game_t* g, const char* text, uint64_t read_at);
void end_of_input(game_t* g);

void print_features()
{
    protocol_print("feature setboard=1 time=1 sigint=0 colors=0 highlight=1 analyze=1 ping=1 memory=1 pause=1 "
                   "nps=1 smp=1 exclude=1 myname=\"Tarnwick %s\" myversion=\"%s\"\n",
                   engine_version, engine_build_text);
    protocol_print("feature variants=\"");
    const char* separator = "";
    for (const variant_record_t& v : variant_records)
        if (v.announced) {
            protocol_print("%s%s", separator, v.name);
            separator = ",";
        }
    protocol_print("\"\n");
    print_xboard_options(protocol_print);
    protocol_print("feature done=1\n");
}

// Names of variants the engine does not play that an interface may send: the game keeps its
// variant. Each is tested at its rank among the names of the variants played.
struct unplayed_variant_t {
    const char* name;
    int match_rank;
};
const unplayed_variant_t unplayed_variants[] = {{"fischerandom", 1}, {"pocketknight", 3}};

// The variant the text names (the name it holds, of the lowest rank); else it stays.
void select_variant(const char* text)
{
    int rank = INT_MAX;
    game_factory_t chosen = game_factory;
    for (const variant_record_t& v : variant_records)
        if (v.match_rank < rank && contains(text, v.name)) {
            rank = v.match_rank;
            chosen = v.set_up;
        }
    for (const unplayed_variant_t& u : unplayed_variants)
        if (u.match_rank < rank && contains(text, u.name)) {
            rank = u.match_rank;
            chosen = game_factory;
        }
    game_factory = chosen;
    // The variant's piece definitions for the interface (Berolina's pawn), complete lines.
    if (replace_game() && game->setup_text)
        protocol_print("%s", game->setup_text);
}

void show_targets(const char* text)
{
    if (!game)
        return;
    int square = -1;
    for (int s = 0; s < 64 && square < 0; s++)
        if (std::strstr(text, square_name(s)))
            square = s;
    if (square < 0)
        return;
    bitboard_t targets = 0, captures = 0;
    for (int i = 0; i < current_moves.count; i++) {
        move_t m = current_moves.moves[i];
        if (move_n_lift(m) == 0 || move_n_put(m) == 0 || move_origin(m) != square)
            continue;
        int to = move_destination(m);
        targets |= square_bit[to];
        if (move_n_lift(m) == 2 && move_n_put(m) == (move_from_holdings(m) ? 2 : 1))
            captures |= square_bit[to];
    }
    char board_text[4096];
    int n = 0;
    for (int rank = 7; rank >= 0; rank--) {
        int run = 0;
        for (int file = 0; file < 8; file++) {
            int s = 8 * rank + file;
            if (!(targets & square_bit[s])) {
                run++;
                continue;
            }
            if (run)
                n += std::snprintf(board_text + n, sizeof board_text - n, "%d", run);
            run = 0;
            board_text[n++] = (captures & square_bit[s]) ? 'R' : 'Y';
        }
        if (run)
            n += std::snprintf(board_text + n, sizeof board_text - n, "%d", run);
        if (rank)
            board_text[n++] = '/';
    }
    board_text[n] = 0;
    protocol_print("highlight %s\n", board_text);
}

// The numbers of the commands: a number that cannot be read or lies out of its range leaves
// the setting as it was.

void set_clock_from_time(const char* text)
{
    const char* p = argument(text, 5);
    int64_t cs;
    if (!game || !read_integer(&p, -MAX_CLOCK_MS / 10, MAX_CLOCK_MS / 10, &cs))
        return;
    apply_time_command(game, cs, fixed_time_control ? move_time_ms : 0);
}

// "st SECONDS", with decimals.
void set_move_time(const char* text)
{
    const char* p = argument(text, 3);
    int64_t ms;
    if (!read_decimal(&p, 1000, 0, MAX_CLOCK_MS, &ms))
        return;
    move_time_ms = ms;
    fixed_time_control = true;
    if (game) {
        set_fixed_time(game, static_cast<int32_t>(ms));
        if (nps_rate >= 1)
            game->node_limit = static_cast<uint64_t>(nps_rate) * static_cast<uint64_t>(ms) / 1000u;
    }
}

void set_depth_limit(const char* text)
{
    // Only a line that starts with the word: "sd", blanks, the depth.
    int64_t depth;
    const char* p = text + 2;
    if (prefix(text, "sd") && read_integer(&p, INT32_MIN, INT32_MAX, &depth))
        search_depth = static_cast<int>(depth);
}

void set_nps(const char* text)
{
    const char* p = argument(text, 4);
    int64_t rate;
    if (!read_integer(&p, 0, INT32_MAX, &rate))
        return;
    nps_rate = static_cast<int>(rate);
    if (game) {
        game->node_limit = 0;
        if (move_time_ms > 0 && rate >= 1)
            game->node_limit = static_cast<uint64_t>(rate) * static_cast<uint64_t>(move_time_ms) / 1000u;
    }
}

void set_node_limit(const char* text)
{
    // Unreadable is 0 (no limit); out of range keeps the limit.
    const char* p = argument(text, 9);
    int64_t count = 0;
    if (!read_integer(&p, 0, UINT32_MAX, &count)) {
        const char* q = skip_white_space(p);
        if ((*q >= '0' && *q <= '9') || *q == '-' || *q == '+')
            return;
        count = 0;
    }
    if (game)
        game->node_limit = static_cast<uint64_t>(count);
}

void set_memory(const char* text)
{
    const char* p = argument(text, 7);
    int64_t megabytes;
    if (!read_integer(&p, 0, UINT32_MAX, &megabytes))
        return;
    hash_entries = static_cast<uint64_t>(megabytes) * 1048576u / sizeof(tt_entry_t);
    if (game && !tt_set_size(game, hash_entries))
        protocol_telluser("Hash table reduced to %" PRIu64 " entries\n", game->tt_size);
}

void set_level(const char* text)
{
    if (game && apply_level_command(game, argument(text, 6)))
        fixed_time_control = false;
}

void print_moves()
{
    if (game) {
        std::printf("%d moves\n", current_moves.count);
        for (int i = 0; i < current_moves.count; i++)
            std::printf("%s ", move_to_text(current_moves.moves[i], nullptr));
    }
    std::printf("\n");
}

void read_fen_file(const char* text)
{
    FILE* file = std::fopen(argument(text, 8), "r");
    if (!file)
        return;
    char fen[4096];
    bool got = std::fgets(fen, sizeof fen, file) != nullptr;
    std::fclose(file);
    if (!got)
        return;
    if (!game && !replace_game())
        return;
    fen_read(game, fen);
    game->ponder_move = 0;
}

// The handlers, one per row of the command table. Each gets the line without its leading
// white space.

pass_e cmd_nothing(const char*) { return PASS_FULL; }

pass_e cmd_xboard(const char*)
{
    prompt_on = false;
    protocol_print("\n");
    return PASS_FULL;
}

pass_e cmd_protover(const char*)
{
    print_features();
    return PASS_FULL;
}

pass_e cmd_variants(const char*)
{
    for (const variant_record_t& v : variant_records)
        if (v.announced)
            std::printf("%s\n", v.name);
    return PASS_FULL;
}

pass_e cmd_variant(const char* text)
{
    select_variant(text);
    return game ? PASS_FULL : PASS_END;
}

pass_e cmd_new(const char*)
{
    if (game && game->analyse_mode) {
        // In analysis: the variant's start position; the reset ends the analysis and the
        // settings of the command loop stay.
        game_reset(game);
        return PASS_FULL;
    }
    if (!replace_game())
        return PASS_END;
    search_depth = MAX_SEARCH_DEPTH;
    nps_rate = -1;
    engine_side = black;
    engine_active = true;
    engine_opponent = false;
    return PASS_FULL;
}

// The opponent is an engine: until the next "new" no castling gated on the rook's square is
// chosen, a move that XBoard garbles when it relays it between two engines.
pass_e cmd_computer(const char*)
{
    engine_opponent = true;
    return PASS_FULL;
}

pass_e cmd_memory(const char* text)
{
    set_memory(text);
    return PASS_FULL;
}

// "cores N": the number of searching threads from the next search on (1 to 64; anything
// else keeps the count).
pass_e cmd_cores(const char* text)
{
    const char* p = argument(text, 5);
    int64_t cores;
    if (read_integer(&p, 1, MAX_CORES, &cores))
        threads_set_cores(static_cast<int>(cores));
    return PASS_FULL;
}

pass_e cmd_analyze(const char*)
{
    if (!game)
        return PASS_END;
    set_thinking_hook(protocol_print);
    game->out_thinking = protocol_print;
    game->analyse_mode = 1;
    analysis_done = false;
    engine_active = false;
    return PASS_ANALYSIS_ONLY;
}

pass_e cmd_force(const char*)
{
    engine_active = false;
    return PASS_ANALYSIS_ONLY;
}

pass_e cmd_undo(const char*)
{
    if (game)
        take_back(game);
    return PASS_FULL;
}

pass_e cmd_remove(const char*)
{
    if (game) {
        take_back(game);
        take_back(game);
    }
    return PASS_FULL;
}

pass_e cmd_setboard(const char* text)
{
    const char* blank = std::strchr(text, ' ');
    if (!game && !replace_game())
        return PASS_END;
    if (blank)
        fen_read(game, skip_white_space(blank));
    game->ponder_move = 0;
    return PASS_FULL;
}

pass_e cmd_eval(const char*)
{
    if (!game)
        return PASS_END;
    std::printf("%d\n", evaluate(game, game->board.side_to_move));
    return PASS_FULL;
}

pass_e cmd_readfen(const char* text)
{
    read_fen_file(text);
    return PASS_FULL;
}

pass_e cmd_sd(const char* text)
{
    set_depth_limit(text);
    return PASS_FULL;
}

pass_e cmd_go(const char*)
{
    if (!game)
        return PASS_END;
    game->analyse_mode = 0;  // in analysis "go" leaves it: the engine plays from here
    engine_active = true;
    engine_side = game->board.side_to_move;
    if (game->moves_per_control != 0) {
        int64_t m = static_cast<int64_t>(game->ply / 2);
        if (engine_side == white)
            m += static_cast<int64_t>(game->ply % 2);
        game->moves_to_go = game->moves_per_control - static_cast<int32_t>(m % game->moves_per_control);
    }
    return PASS_FULL;
}

pass_e cmd_st(const char* text)
{
    set_move_time(text);
    return PASS_FULL;
}

pass_e cmd_prompt_on(const char*)
{
    prompt_on = true;
    return PASS_FULL;
}

pass_e cmd_prompt_off(const char*)
{
    prompt_on = false;
    return PASS_FULL;
}

pass_e cmd_lift(const char* text)
{
    show_targets(argument(text, 5));
    return PASS_FULL;
}

// A seed for random mode that differs between engines started within the same second (an
// interface starts several games at once) and between calls in one engine: the clock in its
// finest steps, and a count of the calls.
uint32_t fresh_seed()
{
    static uint32_t calls = 0;
    const auto ticks = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    return static_cast<uint32_t>(ticks ^ (ticks >> 32)) ^ (++calls * 0x9e3779b9u);
}

// "random" toggles the random mode of the game ("new" sets it off): the engine's moves vary
// among near-equal ones.
pass_e cmd_random(const char*)
{
    random_seed(fresh_seed());
    if (game)
        game->random_mode = !game->random_mode;
    return PASS_FULL;
}

// "option NAME=VALUE" (a button: "option NAME"): an option of the dialog. A name the engine
// did not announce or a value that does not fit gets an error line and changes nothing.
pass_e cmd_option(const char* text)
{
    const char* args = skip_white_space(argument(text, 6));
    char name[256];
    const char* equals = std::strchr(args, '=');
    size_t n = equals ? static_cast<size_t>(equals - args) : std::strlen(args);
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(n < sizeof name ? n : sizeof name - 1), args);
    const int option = find_option(name, IN_XBOARD);
    if (option < 0) {
        protocol_print("Error (unknown option): %s\n", text);
        return PASS_FULL;
    }
    char error[256];
    if (!set_option(static_cast<option_e>(option), equals ? equals + 1 : "", error, sizeof error)) {
        protocol_print("Error (%s): %s\n", error, text);
        return PASS_FULL;
    }
    if (option == OPTION_PONDER)
        ponder_enabled = option_value(OPTION_PONDER) != 0;
    else if (option == OPTION_CLEAR_HASH && game && !tt_set_size(game, game->tt_size))
        protocol_telluser("Hash table reduced to %" PRIu64 " entries\n", game->tt_size);
    return PASS_FULL;
}

// ---------------------------------------------------------------------------
// Excluded root moves ("exclude", "include"): the set belongs to one position and is empty
// again in any other.

move_t excluded[MAX_MOVES];
int excluded_count = 0;
uint64_t excluded_key = 0, excluded_ply = 0;

// The set of the current position (emptied when the position has changed since it was made).
void check_excluded_position()
{
    if (!game || game->board.hash_key != excluded_key || game->ply != excluded_ply)
        excluded_count = 0;
    if (game) {
        excluded_key = game->board.hash_key;
        excluded_ply = game->ply;
    }
}

bool is_excluded(move_t m)
{
    for (int i = 0; i < excluded_count; i++)
        if (excluded[i] == m)
            return true;
    return false;
}

// Whether every legal move of the current position is excluded.
bool every_move_excluded()
{
    check_excluded_position();
    if (excluded_count == 0)
        return false;
    movelist_t list;
    generate_legal_moves(&list, game, game->board.side_to_move);
    for (int i = 0; i < list.count; i++)
        if (!is_excluded(list.moves[i]))
            return false;
    return true;
}

// "exclude MOVE", "exclude all" (exclude true), "include MOVE", "include all".
void change_excluded(const char* text, bool exclude)
{
    check_excluded_position();
    const char* what = skip_white_space(argument(text, 7));
    if (!game)
        return;
    if (exact(what, "all")) {
        excluded_count = 0;
        if (exclude) {
            movelist_t list;
            generate_legal_moves(&list, game, game->board.side_to_move);
            for (int i = 0; i < list.count; i++)
                excluded[excluded_count++] = list.moves[i];
        }
        return;
    }
    move_t m = read_move_text(game, what);
    if (!m) {
        protocol_print("Error (not a legal move here): %s\n", text);
        return;
    }
    if (exclude && !is_excluded(m)) {
        excluded[excluded_count++] = m;
    } else if (!exclude) {
        for (int i = 0; i < excluded_count; i++)
            if (excluded[i] == m) {
                excluded[i] = excluded[--excluded_count];
                break;
            }
    }
}

pass_e cmd_exclude(const char* text)
{
    change_excluded(text, true);
    return PASS_FULL;
}

pass_e cmd_include(const char* text)
{
    change_excluded(text, false);
    return PASS_FULL;
}

pass_e cmd_ponder_off(const char*)
{
    ponder_enabled = false;
    return PASS_FULL;
}

pass_e cmd_ponder_on(const char*)
{
    ponder_enabled = true;
    return PASS_FULL;
}

// "post" and "nopost" set the thinking output of the games to come and of the game in
// progress (the interface's Show Thinking acts at once).
pass_e cmd_nopost(const char*)
{
    set_thinking_hook(nullptr);
    if (game)
        game->out_thinking = nullptr;
    return PASS_FULL;
}

pass_e cmd_post(const char*)
{
    set_thinking_hook(protocol_print);
    if (game)
        game->out_thinking = protocol_print;
    return PASS_FULL;
}

pass_e cmd_hint(const char*)
{
    if (!game)
        return PASS_END;
    print_hint(game);
    return PASS_FULL;
}

// The game is over: the engine stops playing it (as after "force"), so no move of a search
// the result stopped, nor of a new one, follows.
pass_e cmd_result(const char*)
{
    engine_active = false;
    return PASS_ANALYSIS_ONLY;
}

pass_e cmd_ping(const char* text)
{
    protocol_print("pong %s\n", argument(text, 5));
    return PASS_FULL;
}

pass_e cmd_time(const char* text)
{
    set_clock_from_time(text);
    return PASS_FULL;
}

pass_e cmd_nps(const char* text)
{
    set_nps(text);
    return PASS_FULL;
}

pass_e cmd_maxnodes(const char* text)
{
    set_node_limit(text);
    return PASS_FULL;
}

pass_e cmd_level(const char* text)
{
    set_level(text);
    return PASS_FULL;
}

pass_e cmd_quit(const char*) { quit_program(); }

pass_e cmd_board(const char*)
{
    if (game)
        board_print(&game->board);
    return PASS_FULL;
}

pass_e cmd_moves(const char*)
{
    print_moves();
    return PASS_FULL;
}

pass_e cmd_exit(const char*)
{
    if (game)
        game->analyse_mode = 0;  // outside analysis there is nothing to leave
    return PASS_FULL;
}

// "pause" between searches holds the engine's next search until "resume". During a search
// it suspends the search (and its move clock) until "resume": the lines read meanwhile are
// taken as during the search, and one that stops the search also ends the pause.
pass_e cmd_pause(const char*)
{
    if (activity == IDLE) {
        paused = true;
        return PASS_FULL;
    }
    const activity_e paused_activity = activity;
    uint64_t t0 = now_us();
    threads_pause(true);
    while (search_stop == NO_STOP && activity == paused_activity) {
        if (!room_for_a_line()) {
            search_stop = STOP_MOVE_NOW;
            break;
        }
        if (!read_line(input_line, sizeof input_line)) {
            end_of_input(game);
            break;
        }
        const char* text = skip_white_space(input_line);
        if (exact(text, "resume"))
            break;
        if (!exact(text, "pause"))
            take_line(game, text, now_us());
    }
    threads_pause(false);
    // A ponder hit during the pause has started the move clock itself.
    if (game && activity == paused_activity)
        game->think_start += now_us() - t0;
    return PASS_FULL;
}

pass_e cmd_resume(const char*)
{
    if (activity == IDLE)
        paused = false;
    return PASS_FULL;
}

pass_e cmd_unknown(const char* text)
{
    int n = static_cast<int>(std::strcspn(text, " \t"));
    protocol_print("Error (unknown command): %.*s\n", n, text);
    return PASS_FULL;
}

pass_e cmd_move(const char* text)
{
    if (!game) {
        protocol_print("Illegal move: %s\n", text);
        return PASS_FULL;
    }
    game_reserve_history(game);
    if (!parse_user_move(game, text) && *text)
        protocol_print("Illegal move: %s\n", text);
    return PASS_FULL;
}

pass_e cmd_usermove(const char* text) { return cmd_move(skip_white_space(text + std::strlen("usermove"))); }

// ---------------------------------------------------------------------------
// The command table: the main loop and the input hooks of the three searches walk it in
// this order and take the first row that matches.

enum match_e : uint8_t {
    EXACT,      // the whole line is the word
    PREFIX,     // the line begins with the word
    CONTAINS,   // the word occurs in the line
    EMPTY,      // the line is empty
    MOVE_TEXT,  // the first word has the form of a move
    ANY,        // every line
};

// What a line does while a search runs.
enum during_e : uint8_t {
    SERVE,        // served at once; the search goes on
    KEEP,         // kept; served when the search is over (after the engine's move is sent)
    MOVE_NOW,     // the search stops and its move is sent; then the line is served
    STOP,         // the search stops and nothing more of it is sent; then the line is served
    HIT_OR_STOP,  // the reply a ponder search assumes turns it into the engine's own think;
                  // any other move stops it
};

struct command_t {
    match_e match;
    const char* word;
    pass_e (*serve)(const char* text);
    during_e during[3];  // while thinking on the engine's move, pondering, analysing
};

// clang-format off
const command_t commands[] = {
    // match     word          handler          think     ponder       analysis
    {EXACT,     "xboard",     cmd_xboard,     {KEEP,     SERVE,       SERVE}},
    {CONTAINS,  "protover",   cmd_protover,   {KEEP,     SERVE,       SERVE}},
    {CONTAINS,  "accepted",   cmd_nothing,    {KEEP,     SERVE,       SERVE}},
    {CONTAINS,  "rejected",   cmd_nothing,    {KEEP,     SERVE,       SERVE}},
    {PREFIX,    "option",     cmd_option,     {KEEP,     STOP,        STOP}},   // a search starts afresh with it
    {PREFIX,    "exclude ",   cmd_exclude,    {KEEP,     KEEP,        STOP}},   // the analysis starts over the rest
    {PREFIX,    "include ",   cmd_include,    {KEEP,     KEEP,        STOP}},
    {CONTAINS,  "variants",   cmd_variants,   {KEEP,     SERVE,       SERVE}},
    {CONTAINS,  "variant",    cmd_variant,    {STOP,     STOP,        STOP}},
    {EXACT,     "new",        cmd_new,        {STOP,     STOP,        STOP}},
    {PREFIX,    "memory",     cmd_memory,     {KEEP,     STOP,        STOP}},
    {PREFIX,    "cores",      cmd_cores,      {KEEP,     KEEP,        STOP}},   // from the next search on
    {CONTAINS,  "analyze",    cmd_analyze,    {KEEP,     STOP,        STOP}},
    {CONTAINS,  "analyse",    cmd_analyze,    {KEEP,     STOP,        STOP}},
    {CONTAINS,  "force",      cmd_force,      {STOP,     STOP,        STOP}},
    {CONTAINS,  "undo",       cmd_undo,       {STOP,     STOP,        STOP}},
    {CONTAINS,  "remove",     cmd_remove,     {STOP,     STOP,        STOP}},
    {CONTAINS,  "setboard",   cmd_setboard,   {STOP,     STOP,        STOP}},
    {CONTAINS,  "eval",       cmd_eval,       {KEEP,     STOP,        STOP}},
    {CONTAINS,  "readfen",    cmd_readfen,    {KEEP,     STOP,        STOP}},
    {CONTAINS,  "readepd",    cmd_readfen,    {KEEP,     STOP,        STOP}},
    {CONTAINS,  "sd ",        cmd_sd,         {KEEP,     SERVE,       SERVE}},
    {CONTAINS,  "go",         cmd_go,         {KEEP,     STOP,        STOP}},
    {CONTAINS,  "st ",        cmd_st,         {KEEP,     STOP,        STOP}},
    {CONTAINS,  "computer",   cmd_computer,   {KEEP,     SERVE,       SERVE}},
    {PREFIX,    "prompt on",  cmd_prompt_on,  {KEEP,     STOP,        STOP}},   // the loop prompts
    {PREFIX,    "prompt off", cmd_prompt_off, {KEEP,     STOP,        STOP}},
    {CONTAINS,  "lift",       cmd_lift,       {SERVE,    SERVE,       SERVE}},
    {CONTAINS,  "put",        cmd_nothing,    {SERVE,    SERVE,       SERVE}},
    {CONTAINS,  "random",     cmd_random,     {SERVE,    SERVE,       SERVE}},
    {CONTAINS,  "easy",       cmd_ponder_off, {SERVE,    STOP,        SERVE}},
    {CONTAINS,  "ponder off", cmd_ponder_off, {SERVE,    STOP,        SERVE}},
    {CONTAINS,  "hard",       cmd_ponder_on,  {SERVE,    SERVE,       SERVE}},
    {CONTAINS,  "ponder on",  cmd_ponder_on,  {SERVE,    SERVE,       SERVE}},
    {CONTAINS,  "nopost",     cmd_nopost,     {SERVE,    SERVE,       SERVE}},
    {CONTAINS,  "post",       cmd_post,       {SERVE,    SERVE,       SERVE}},
    {PREFIX,    "?",          cmd_nothing,    {MOVE_NOW, SERVE,       SERVE}},
    {CONTAINS,  "hint",       cmd_hint,       {KEEP,     STOP,        SERVE}},
    {CONTAINS,  "otim",       cmd_nothing,    {KEEP,     KEEP,        SERVE}},
    {CONTAINS,  "ping",       cmd_ping,       {KEEP,     SERVE,       SERVE}},
    {CONTAINS,  "result",     cmd_result,     {STOP,     STOP,        SERVE}},
    {CONTAINS,  "time",       cmd_time,       {KEEP,     KEEP,        STOP}},
    {CONTAINS,  "nps",        cmd_nps,        {KEEP,     STOP,        STOP}},
    {CONTAINS,  "maxnodes",   cmd_maxnodes,   {KEEP,     STOP,        STOP}},
    {CONTAINS,  "level",      cmd_level,      {KEEP,     STOP,        STOP}},
    {EXACT,     "quit",       cmd_quit,       {SERVE,    SERVE,       SERVE}},
    {EXACT,     "board",      cmd_board,      {KEEP,     STOP,        STOP}},
    {EXACT,     "moves",      cmd_moves,      {KEEP,     STOP,        STOP}},
    {EXACT,     "exit",       cmd_exit,       {MOVE_NOW, STOP,        STOP}},
    {EXACT,     "pause",      cmd_pause,      {SERVE,    SERVE,       SERVE}},
    {EXACT,     "resume",     cmd_resume,     {SERVE,    SERVE,       SERVE}},
    {PREFIX,    "hover",      cmd_nothing,    {SERVE,    SERVE,       SERVE}},
    {PREFIX,    "usermove ",  cmd_usermove,   {MOVE_NOW, HIT_OR_STOP, STOP}},
    {EXACT,     "edit",       cmd_unknown,    {MOVE_NOW, STOP,        STOP}},  // positions come by "setboard"
    {PREFIX,    ".",          cmd_nothing,    {KEEP,     SERVE,       SERVE}},  // status request: not answered
    {CONTAINS,  "bk",         cmd_nothing,    {KEEP,     SERVE,       SERVE}},  // no opening book
    {EMPTY,     "",           cmd_move,       {KEEP,     SERVE,       SERVE}},
    {MOVE_TEXT, "",           cmd_move,       {MOVE_NOW, HIT_OR_STOP, STOP}},
    {ANY,       "",           cmd_unknown,    {KEEP,     SERVE,       SERVE}},
};
// clang-format on

bool matches(const command_t& c, const char* text)
{
    switch (c.match) {
        case EXACT:
            return exact(text, c.word);
        case PREFIX:
            return prefix(text, c.word);
        case CONTAINS:
            return contains(text, c.word);
        case EMPTY:
            return !*text;
        case MOVE_TEXT:
            return looks_like_move(text);
        case ANY:
            break;
    }
    return true;
}

const command_t& find_command(const char* text)
{
    const command_t* c = commands;
    while (!matches(*c, text))  // the last row matches every line
        c++;
    return *c;
}

// ---------------------------------------------------------------------------
// Lines that arrive while a search runs

// The depth limit of the engine's own thinks.
int think_depth()
{
    return depth_cap > 0 && (search_depth > depth_cap || search_depth < 1) ? depth_cap : search_depth;
}

// Stops the current search; an abandoned one prints nothing more (its thinking output is
// put back when the search is over).
void stop_search(game_t* g, stop_e how)
{
    if (search_stop != STOP_ABANDON)
        search_stop = how;
    if (how == STOP_ABANDON && !thinking_silenced) {
        silenced_thinking = g->out_thinking;
        g->out_thinking = nullptr;
        thinking_silenced = true;
    }
}

// The interface has gone: the search stops, nothing more is written, the program ends.
void end_of_input(game_t* g)
{
    input_ended = true;
    stop_search(g, STOP_ABANDON);
    g->out_print = nullptr;
}

// Whether a move text is the reply the ponder search assumes, in the form the interface
// sends moves, at a time when the engine's own think would search as the ponder search
// does (to the full depth, with no node budget).
bool is_ponder_hit(const char* text)
{
    move_t expected = pondered_move();
    if (!expected || think_depth() < MAX_SEARCH_DEPTH || nps_rate >= 0)
        return false;
    return text_names_move(text, expected);
}

// Serves, keeps or stops on a line read while a search runs; true when the search stops.
bool take_line(game_t* g, const char* text, uint64_t read_at)
{
    const command_t& c = find_command(text);
    if (activity == ANALYSING)
        analysis_done = false;  // whatever the line, the position is searched again
    switch (c.during[activity]) {
        case SERVE:
            c.serve(text);
            return false;
        case KEEP:
            keep_line(text, read_at);
            return false;
        case HIT_OR_STOP:
            if (is_ponder_hit(text)) {
                // The clock lines of this move come first; then the search goes on as the
                // engine's think, its move clock started when the move was read.
                char kept[sizeof input_line];
                uint64_t kept_at;
                while (take_kept_line(kept, &kept_at))
                    find_command(kept).serve(kept);
                if (ponder_hit(g, read_at)) {
                    activity = THINKING;
                    return false;
                }
            }
            keep_line(text, read_at);
            stop_search(g, STOP_ABANDON);
            return true;
        case STOP:
            keep_line(text, read_at);
            stop_search(g, STOP_ABANDON);
            return true;
        case MOVE_NOW:
            keep_line(text, read_at);
            stop_search(g, STOP_MOVE_NOW);
            return true;
    }
    return false;
}

// The input hooks: serve the lines waiting on standard input; non-zero when the search
// must stop.
int serve_waiting_lines(game_t* g, activity_e now)
{
    if (search_stop != NO_STOP)
        return 1;
    activity = now;
    while (search_stop == NO_STOP && input_waiting()) {
        if (!room_for_a_line()) {
            stop_search(g, STOP_MOVE_NOW);
            break;
        }
        if (!read_line(input_line, sizeof input_line)) {
            end_of_input(g);
            break;
        }
        take_line(g, skip_white_space(input_line), now_us());
    }
    activity = IDLE;
    return search_stop != NO_STOP;
}

}  // namespace

int think_input_hook(game_t* g) { return serve_waiting_lines(g, THINKING); }

int analyse_input_hook(game_t* g) { return serve_waiting_lines(g, ANALYSING); }

int ponder_input_hook(game_t* g) { return serve_waiting_lines(g, PONDERING); }

// ---------------------------------------------------------------------------
// Engine turn

void send_engine_move(const game_t* g)
{
    char text[256];
    protocol_print("move %s\n", move_to_engine_text(g->move_history[g->ply - 1], text));
}

namespace {

// The engine would ponder in its turn and no line waits: the loop ponders instead of
// waiting for a line. (Only then: an empty pass that cannot ponder would just spin.)
bool ponder_instead_of_reading(const game_t* g)
{
    return ponder_enabled && g && g->ponder_move && engine_active && !paused &&
           g->board.side_to_move != engine_side && !g->analyse_mode && !line_waiting();
}

// The result of a game that the last think found over.
void claim_result(const game_t* g)
{
    switch (game_end) {
    case GAME_CHECKMATE:
        protocol_print("%s\n", g->board.side_to_move == white ? "0-1 {Black mates}" : "1-0 {White mates}");
        break;
    case GAME_STALEMATE:
        protocol_print("1/2-1/2 {Stalemate}\n");
        break;
    case GAME_FIFTY_MOVES:
        protocol_print("1/2-1/2 {Draw by 50 move rule}\n");
        break;
    case GAME_REPETITION:
        protocol_print("1/2-1/2 {Draw by repetition rule}\n");
        break;
    case GAME_NOT_OVER:
        break;
    }
}

// The protocol's side of the end of a search. Returns false when nothing of it may be
// sent: the input has ended, or a line abandoned it (the engine's move, when it made one,
// is then taken back, so the board is the interface's).
bool finish_search(game_t* g, bool played)
{
    stop_e stop = search_stop;
    search_stop = NO_STOP;
    if (thinking_silenced) {
        g->out_thinking = silenced_thinking;
        thinking_silenced = false;
    }
    if (input_ended)
        return false;
    if (stop == STOP_ABANDON) {
        if (played) {
            unmake_move(g);
            g->ponder_move = 0;
        }
        return false;
    }
    return true;
}

// After the engine's own move: when the opponent has no legal reply the game is over, and
// the engine says so at once (as most engines do), so that an interface that does not
// adjudicate ends the game.
void claim_after_own_move(const game_t* g)
{
    movelist_t list;
    generate_legal_moves(&list, g, g->board.side_to_move);
    if (list.count > 0)
        return;
    if (g->board.in_check)
        protocol_print("%s\n", g->board.side_to_move == white ? "0-1 {Black mates}" : "1-0 {White mates}");
    else
        protocol_print("1/2-1/2 {Stalemate}\n");
}

void send_and_count_move(game_t* g)
{
    send_engine_move(g);
    claim_after_own_move(g);
    move_sent_at = now_us();
    if (g->moves_to_go != 0 && --g->moves_to_go == 0)
        g->moves_to_go = g->moves_per_control;
}

void engine_think(game_t* g)
{
    if (nps_rate >= 0 && move_time_ms == 0) {
        protocol_print("telluser Warning: specifying NPS without fixed time per move is not implemented\n");
        g->node_limit = static_cast<uint64_t>(nps_rate);
    }
    g->infinite_search = 0;
    g->engine_opponent = engine_opponent;
    if (!game_reserve_history(g)) {
        protocol_telluser("Out of memory for the game history\n");
        return;
    }
    // The move clock runs from the reading of the line that gave the engine the move (the
    // interface's move, or "go"), never from before the engine's own last move.
    set_clock_origin(line_read_at > move_sent_at ? line_read_at : move_sent_at);
    // The excluded moves are left out, unless they are all the moves there are: the engine
    // then plays among all of them rather than claim a mate or stalemate that is not one.
    const bool exclusion = !every_move_excluded();
    g->excluded_moves = excluded;
    g->excluded_count = exclusion ? excluded_count : 0;
    bool played = think(g, think_depth());
    g->excluded_count = 0;
    if (!finish_search(g, played))
        return;
    if (played)
        send_and_count_move(g);
    else
        claim_result(g);
}

void engine_ponder(game_t* g)
{
    if (!is_legal_move(g, g->ponder_move) || !game_reserve_history(g)) {
        g->ponder_move = 0;
        return;
    }
    // A ponder hit turns the search into the engine's think, which plays its move.
    bool played = ponder_driver(g);
    if (finish_search(g, played) && played)
        send_and_count_move(g);
}

void engine_turn(bool play_step)
{
    // Lines kept during the last search arrived before this turn: they are served first
    // (the last of them is the line that ended the search, if one did). A pause between
    // searches keeps the engine from starting one until "resume".
    if (!game || paused || kept_size > 0)
        return;
    if (play_step && engine_active) {
        game->input_hook = think_input_hook;
        if (game->board.side_to_move == engine_side)
            engine_think(game);
        else if (ponder_enabled && game->ponder_move && !input_waiting())
            engine_ponder(game);
    }
    if (game && game->analyse_mode) {
        // With every move excluded there is nothing to analyse: the analysis waits for the
        // next line (an "include" starts it again).
        if (every_move_excluded())
            return;
        game->input_hook = analyse_input_hook;
        game->excluded_moves = excluded;
        game->excluded_count = excluded_count;
        analyse_driver(game);
        game->excluded_count = 0;
        finish_search(game, false);
    }
}

void refresh_current_moves()
{
    current_moves.count = current_moves.next = 0;
    if (game)
        generate_legal_moves(&current_moves, game, game->board.side_to_move);
}

void print_prompt()
{
    std::printf("#");
    if (!game)
        std::printf("[-]");
    else
        std::printf("[%s] %" PRIu64 "%c%s", game->variant_name ? game->variant_name : "", game->ply,
                    game->board.side_to_move == white ? 'w' : 'b', game->board.in_check ? "+" : "");
    std::printf(">");
}

// Serves one line: the first row of the command table that matches it, then the engine
// turn and the move list refresh.
void serve_line(char* text)
{
    trim_line_end(text);
    const char* command = skip_white_space(text);
    pass_e pass = find_command(command).serve(command);
    // The list is that of the position searched in the engine turn ("lift" reads it).
    refresh_current_moves();
    if (pass != PASS_END)
        engine_turn(pass != PASS_ANALYSIS_ONLY);
    refresh_current_moves();
}

// The next line for the command loop: a line kept during a search, an empty line when the
// engine ponders instead of reading, or the next line of standard input. False at the end
// of input.
bool next_line(char* buf, int size)
{
    if (input_ended)
        return false;
    if (take_kept_line(buf, &line_read_at))
        return true;
    if (ponder_instead_of_reading(game)) {
        buf[0] = 0;
        line_read_at = now_us();
        return true;
    }
    if (!std::fgets(buf, size, stdin))
        return false;
    line_read_at = now_us();
    return true;
}

int main_loop()
{
    for (bool first_line = true;; first_line = false) {
        if (prompt_on)
            print_prompt();
        if (!next_line(line, sizeof line)) {
            threads_end();  // the helpers share the game's table
            game_free(game);
            game = nullptr;
            return 0;
        }
        if (first_line && uci_requested(line))
            return uci_main();
        serve_line(line);
    }
}

}  // namespace

void protocol_serve_line(char* text)
{
    line_read_at = now_us();
    serve_line(text);
}

void protocol_start()
{
    // Settings, output buffer, process-wide tables, output hooks, streams.
    search_depth = MAX_SEARCH_DEPTH;
    nps_rate = -1;
    move_time_ms = 0;
    if (!output_buffer)
        output_buffer = static_cast<char*>(std::malloc(PROTOCOL_LINE_BYTES));
    attack_init(pawn_orthodox, pawn_hoplite);
    init_square_names(8, 8);
    eval_init();
    zobrist_init();
    set_default_output();
    set_print_hook(nullptr);
    set_thinking_hook(protocol_print);
    set_printf_hook(protocol_telluser);
    set_binary_streams();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    game = nullptr;
    current_moves.count = 0;
    excluded_count = 0;
    options_reset();
    hash_entries = TT_DEFAULT_ENTRIES;
    engine_side = black;
    engine_active = true;
    game_factory = new_chess_game;
    prompt_on = true;
    ponder_enabled = false;
    engine_opponent = false;
    paused = false;
    kept_size = 0;
    search_stop = NO_STOP;
    input_ended = false;
}

void protocol_end()
{
    threads_end();
    game_free(game);
    game = nullptr;
}

void protocol_set_depth_cap(int depth) { depth_cap = depth; }

int xboard_main(int argc, char** argv)
{
    // Lines end in LF on every system, also those of --help and --version.
    set_binary_streams();
    int status = serve_info_options(argc, argv);
    if (status >= 0)
        return status;
    protocol_start();

    if (argc >= 2 && !std::strcmp(argv[1], "perft"))
        return perft_command(argc, argv);
    if (argc >= 2 && !std::strcmp(argv[1], "bench"))
        return bench_command(argc >= 3 ? std::atoi(argv[2]) : BENCH_DEPTH, argc >= 4 ? std::atoi(argv[3]) : 1);

    return main_loop();
}
