#include "xboard.h"

#include <cinttypes>
#include <cstdarg>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bitboard.h"
#include "evaluate.h"
#include "game.h"
#include "genrand.h"
#include "hashkey.h"
#include "keypressed.h"
#include "play.h"
#include "search.h"
#include "movegen.h"
#include "square.h"
#include "threads.h"
#include "timer.h"
#include "variants.h"

namespace {

// Type named by a piece letter: its index in notation_letters, else that of its upper-case form.
int letter_to_type(char c)
{
    if (c == 0 || c == ' ')
        return -1;
    const char* p = std::strchr(notation_letters, c);
    if (!p && c >= 'a' && c <= 'z')
        p = std::strchr(notation_letters, c - 'a' + 'A');
    return p ? static_cast<int>(p - notation_letters) : -1;
}

int text_square(const char* p) { return (p[0] - 'a') + 8 * (p[1] - '1'); }

void list_moves_on_stderr(const movelist_t* list)
{
    std::fprintf(stderr, "# Legal moves: ");
    for (int i = 0; i < list->count; i++)
        std::fprintf(stderr, "%s ", move_to_text(list->moves[i], nullptr));
    std::fprintf(stderr, "\n");
}

// The move that fits a promotion letter, or -1.
int find_promotion(const movelist_t* list, int from, int to, char letter)
{
    int type = letter_to_type(letter);
    if (type < 0)
        return -1;
    if (type == KING)
        type = SKING;
    for (int i = 0; i < list->count; i++) {
        move_t m = list->moves[i];
        if (move_origin(m) == from && move_destination(m) == to && record_type(put_record(m, 0)) == type &&
            is_promotion(m))
            return i;
    }
    return -1;
}

}  // namespace

bool parse_user_move(game_t* game, const char* text)
{
    // Step 1 to 3.
    if (!text || !*text)
        return false;
    movelist_t list;
    generate_moves(&list, game, game->board.side_to_move);
    while (*text == ' ')
        text++;
    if (!*text)
        return true;

    // Step 4. Up to five characters, never read beyond the end of the text.
    size_t len = std::strlen(text);
    char c[5] = {0, 0, 0, 0, 0};
    for (size_t i = 0; i < 5 && i < len; i++)
        c[i] = text[i];
    int chosen = -1;

    if (len >= 2 && c[1] == '@') {
        // Step 5. Drop form: the first move placing that type on that square.
        if (len >= 4) {
            int type = letter_to_type(c[0]), to = text_square(text + 2);
            for (int i = 0; i < list.count && chosen < 0; i++)
                if (record_type(put_record(list.moves[i], 0)) == type && move_destination(list.moves[i]) == to &&
                    move_n_put(list.moves[i]) > 0)
                    chosen = i;
        }
        if (chosen < 0)
            return list_moves_on_stderr(&list), false;
    } else if (c[0] == 'O' && std::strncmp(text, "O-O", 3) == 0) {
        // Step 6. Castling.
        bool queenside = std::strcmp(text, "O-O-O") == 0;
        for (int i = 0; i < list.count && chosen < 0; i++) {
            move_t m = list.moves[i];
            if (move_n_lift(m) == 2 && move_n_put(m) == (move_from_holdings(m) ? 3 : 2)) {
                int file = square_file(move_destination(m));
                if (queenside ? file <= 3 : file >= 4)
                    chosen = i;
            }
        }
        if (chosen < 0)
            return list_moves_on_stderr(&list), false;
    } else {
        // Step 7. Coordinate form.
        if (len < 4)
            return list_moves_on_stderr(&list), false;
        int o = text_square(text), d = text_square(text + 2);
        int i = find_move(&list, o, d);
        if (len == 4 || c[4] == ' ') {
            if (i < 0)
                return list_moves_on_stderr(&list), false;
            if (is_promotion(list.moves[i])) {
                chosen = find_promotion(&list, o, d, 0);
                if (chosen < 0)
                    return false;
            } else {
                chosen = i;
            }
        } else {
            int gate_square = o;
            if (i < 0) {
                // Castling with gating on the rook square: rook square, then king square.
                int king_to = o > d ? o - 1 : o + 2;
                i = find_move(&list, d, king_to);
                if (i < 0)
                    return list_moves_on_stderr(&list), false;
                o = d;
                d = king_to;
            }
            if (is_promotion(list.moves[i])) {
                chosen = find_promotion(&list, o, d, c[4]);
                if (chosen < 0)
                    return false;
            } else {
                int type = letter_to_type(c[4]);
                for (int k = 0; k < list.count && chosen < 0 && type >= 0; k++) {
                    move_t m = list.moves[k];
                    if (move_from_holdings(m) && move_origin(m) == o && move_destination(m) == d) {
                        unsigned g = last_put_record(m);
                        if (record_type(g) == type && record_square(g) == gate_square)
                            chosen = k;
                    }
                }
                if (chosen < 0)
                    return false;
            }
        }
    }

    // Step 9.
    make_move(game, list.moves[chosen]);
    return true;
}

const char* move_to_coordinates(move_t m, char* buf)
{
    int n_lift = move_n_lift(m), n_put = move_n_put(m);
    buf[0] = 0;
    if (n_put == 0)
        return buf;
    char letter = 0;
    int from = move_origin(m), to = move_destination(m);
    if (move_from_holdings(m)) {
        unsigned g = last_put_record(m);
        letter = notation_letters[record_type(g)];
        if (n_lift == 2 && n_put == 3 && record_square(g) != from) {
            // Castling with the piece gated on the rook square: rook square onto king square.
            if (from >= to) {
                from = to - 2;
                to = to + 2;
            } else {
                from = to + 1;
                to = to - 2;
            }
        }
    } else if (is_promotion(m)) {
        letter = notation_letters[record_type(put_record(m, 0))];
    }
    if (letter >= 'A' && letter <= 'Z')
        letter = static_cast<char>(letter - 'A' + 'a');
    std::snprintf(buf, 16, "%s%s", square_name(from), square_name(to));
    if (letter && letter != ' ')
        buf[4] = letter, buf[5] = 0;
    return buf;
}

// ---------------------------------------------------------------------------
// Process-wide state of the protocol driver

namespace {

bool prompt_on = true;
game_factory_t game_factory = new_chess_game;
bool ponder_enabled = false;
char* output_buffer = nullptr;
char input_line[65536];
movelist_t current_moves;

// State of the command loop.
game_t* game = nullptr;
int engine_side = black;
bool engine_active = true;
int search_depth = 60;
int nps_rate = -1;
int move_time_s = 0;
uint64_t hash_entries = 1048576;
char line[65536];
int depth_cap = 0;  // a harness's upper bound on the depth limit; 0 = none
bool fixed_time_control = false;  // the last time control was "st", not "level"

const char* const variant_names[] = {"normal", "spartan", "seirawan", nullptr};

bool exact(const char* text, const char* word) { return std::strcmp(text, word) == 0; }
bool prefix(const char* text, const char* word) { return std::strncmp(text, word, std::strlen(word)) == 0; }
bool contains(const char* text, const char* word) { return std::strstr(text, word) != nullptr; }

// The text after the first n characters, or an empty text for a shorter line.
const char* argument(const char* text, size_t n) { return std::strlen(text) > n ? text + n : ""; }

bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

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
    game_t* g = game_factory();
    if (!g)
        return nullptr;
    bool full_size = tt_set_size(g, hash_entries);
    if (!game_reset(g)) {
        game_free(g);
        return nullptr;
    }
    if (!full_size)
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

// "cores N": the number of searching threads from the next search on.
void set_cores(const char* text)
{
    int cores;
    if (std::sscanf(argument(text, 5), "%d", &cores) == 1)
        threads_set_cores(cores);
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
    int n = std::vsnprintf(output_buffer, 65536, format, ap);
    if (n > 65535)
        output_buffer[65534] = '\n';
    std::printf("%s%s", prefix, output_buffer);
    return n < 0 ? 0 : (n > 65535 ? 65535 : n);
}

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
// Commands while a search runs

int think_input_hook(game_t* g)
{
    if (!input_waiting())
        return 0;
    if (!read_line(input_line, sizeof input_line))
        return 0;
    const char* text = skip_white_space(input_line);
    if (contains(text, "random")) {
        random_seed(static_cast<uint32_t>(std::time(nullptr)));
    } else if (contains(text, "easy")) {
        ponder_enabled = false;
    } else if (contains(text, "hard")) {
        ponder_enabled = true;
    } else if (contains(text, "nopost")) {
        set_thinking_hook(nullptr);
    } else if (contains(text, "post")) {
        set_thinking_hook(protocol_print);
    } else if (text[0] == '?') {
        return 1;
    } else if (contains(text, "otim")) {
    } else if (contains(text, "ping")) {
        protocol_print("pong %s\n", argument(text, 5));
    } else if (contains(text, "result")) {
    } else if (contains(text, "time")) {
    } else if (prefix(text, "cores")) {
        set_cores(text);
    } else if (contains(text, "pause")) {
        uint64_t t0 = now_us();
        // A pause that meets the end of input ends; the command loop then ends the program.
        while (read_line(input_line, sizeof input_line) && !contains(input_line, "resume")) {
        }
        g->think_start += now_us() - t0;
    } else if (exact(text, "quit")) {
        quit_program();
    }
    return 0;
}

int analyse_input_hook(game_t* g)
{
    if (!input_waiting())
        return 0;
    if (!read_line(input_line, sizeof input_line))
        quit_program();  // the interface has gone: nothing more to analyse
    analysis_done = false;
    const char* text = skip_white_space(input_line);
    if (contains(text, "undo")) {
        take_back(g);
        return 1;
    }
    if (contains(text, "new")) {
        threads_stop_search();  // the helpers share the table the reset replaces
        game_reset(g);
        return 1;
    }
    if (contains(text, "exit")) {
        g->analyse_mode = 0;
        return 1;
    }
    if (contains(text, "setboard")) {
        const char* blank = std::strchr(text, ' ');
        if (blank)
            fen_read(g, skip_white_space(blank));
        g->ponder_move = 0;
        return 1;
    }
    if (text[0] == '.')
        return 0;
    if (contains(text, "hint")) {
        print_hint(g);
        return 0;
    }
    if (contains(text, "bk"))
        return 0;
    if (contains(text, "ping")) {
        // The interface was promised answers to "ping" at any time.
        protocol_print("pong %s\n", argument(text, 5));
        return 0;
    }
    if (exact(text, "quit"))
        quit_program();
    if (prefix(text, "cores")) {
        set_cores(text);
        return 0;
    }
    if (*text) {
        game_reserve_history(g);
        if (parse_user_move(g, text))
            return 1;
        protocol_print("Illegal move: %s\n", text);
        return 0;
    }
    return 1;
}

int ponder_input_hook(game_t*) { return input_waiting() ? 1 : 0; }

// ---------------------------------------------------------------------------
// Engine turn

void send_engine_move(const game_t* g)
{
    move_t m = g->move_history[g->ply - 1];
    int n_lift = move_n_lift(m), n_put = move_n_put(m);
    int from = move_origin(m), to = move_destination(m);
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (!move_from_holdings(m)) {
        if ((n_lift == 0 && n_put == 1) || (n_lift == 2 && n_put == 2)) {
            protocol_print("move %s\n", move_to_text(m, nullptr));
            return;
        }
        char promo = is_promotion(m) ? lower(notation_letters[record_type(put_record(m, 0))]) : ' ';
        protocol_print("move %s%s%c\n", square_name(from), square_name(to), promo);
        return;
    }
    unsigned gated = last_put_record(m);
    char letter = lower(notation_letters[record_type(gated)]);
    if (n_lift == 2 && n_put == 3 && record_square(gated) != from) {
        // Castling with the piece gated on the rook square: rook square onto king square.
        int rook_square = from >= to ? to - 2 : to + 1;
        int king_square = from >= to ? to + 2 : to - 2;
        protocol_print("move %s%s%c\n", square_name(rook_square), square_name(king_square), letter);
        return;
    }
    protocol_print("move %s%s%c\n", square_name(from), square_name(to), letter);
}

namespace {

bool ponder_instead_of_reading(const game_t* g)
{
    return ponder_enabled && g && g->ponder_move && !input_waiting();
}

void claim_result(game_t* g)
{
    if (side_mated)
        protocol_print("%s\n", g->board.side_to_move == white ? "0-1 {Black mates}" : "1-0 {White mates}");
    else if (g->fifty_history[g->ply] >= 100)
        protocol_print("1/2-1/2 {Draw by 50 move rule}\n");
    else if (count_repetitions(g) <= 2)
        protocol_print("1/2-1/2 {Stalemate}\n");
    else
        protocol_print("1/2-1/2 {Draw by repetition rule}\n");
}

void engine_think(game_t* g)
{
    if (nps_rate >= 0 && move_time_s == 0) {
        protocol_print("telluser Warning: specifying NPS without fixed time per move is not implemented\n");
        g->node_limit = static_cast<uint64_t>(nps_rate);
    }
    g->infinite_search = 0;
    if (!game_reserve_history(g)) {
        protocol_telluser("Out of memory for the game history\n");
        return;
    }
    int depth = depth_cap > 0 && (search_depth > depth_cap || search_depth < 1) ? depth_cap : search_depth;
    if (think(g, depth)) {
        send_engine_move(g);
        if (g->moves_to_go != 0 && --g->moves_to_go == 0)
            g->moves_to_go = g->moves_per_control;
    } else {
        claim_result(g);
    }
}

void engine_turn(bool play_step, bool always_play)
{
    if (play_step && game && (engine_active || always_play)) {
        game->input_hook = think_input_hook;
        if (game->board.side_to_move == engine_side) {
            engine_think(game);
        } else if (ponder_enabled && game->ponder_move) {
            if (is_legal_move(game, game->ponder_move) && game_reserve_history(game))
                ponder_driver(game);
            else
                game->ponder_move = 0;
        }
        engine_active = true;
    }
    if (game && game->analyse_mode) {
        game->input_hook = analyse_input_hook;
        analyse_driver(game);
    }
}

void refresh_current_moves()
{
    current_moves.count = current_moves.next = 0;
    if (game)
        generate_moves(&current_moves, game, game->board.side_to_move);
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

void print_features()
{
    protocol_print("feature setboard=1 time=1 sigint=0 colors=0 highlight=1 analyze=1 ping=1 memory=1 pause=1 "
                   "nps=1 smp=1 myname=\"Tarnwick %s\" myversion=\"%s %s\"\n",
                   "?", "[? Feb  2 2013]", "(x86_64)");
    protocol_print("feature variants=\"");
    for (int i = 0; variant_names[i]; i++)
        protocol_print("%s%s", i ? "," : "", variant_names[i]);
    protocol_print("\"\n");
    protocol_print("feature done=1\n");
}

void select_variant(const char* text)
{
    if (contains(text, "normal"))
        game_factory = new_chess_game;
    else if (contains(text, "fischerandom"))
        ;
    else if (contains(text, "berolina"))
        game_factory = new_berolina_game;
    else if (contains(text, "pocketknight"))
        ;
    else if (contains(text, "spartan"))
        game_factory = new_spartan_game;
    else if (contains(text, "seirawan"))
        game_factory = new_seirawan_game;
    if (replace_game() && game->setup_text && game->start_fen)
        protocol_print("setup %s %s\n", game->setup_text, game->start_fen);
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

void set_clock_from_time(const char* text)
{
    int cs;
    if (!game || std::sscanf(argument(text, 5), "%d", &cs) != 1)
        return;
    apply_time_command(game, cs, fixed_time_control ? static_cast<int64_t>(move_time_s) * 1000 : 0);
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

// Serves one command line. Returns which steps of the engine turn follow.
enum pass_e { PASS_FULL, PASS_ANALYSIS_ONLY, PASS_PLAY_ALWAYS, PASS_END };

pass_e dispatch(const char* text)
{
    if (exact(text, "xboard")) {
        prompt_on = false;
        protocol_print("\n");
    } else if (contains(text, "protover")) {
        print_features();
    } else if (contains(text, "accepted") || contains(text, "rejected") || contains(text, "option")) {
    } else if (contains(text, "variants")) {
        for (int i = 0; variant_names[i]; i++)
            std::printf("%s\n", variant_names[i]);
    } else if (contains(text, "variant")) {
        select_variant(text);
        if (!game)
            return PASS_END;
    } else if (exact(text, "new")) {
        if (!replace_game())
            return PASS_END;
        search_depth = 60;
        nps_rate = -1;
        engine_side = black;
        return PASS_PLAY_ALWAYS;
    } else if (prefix(text, "memory")) {
        unsigned long megabytes;
        if (std::sscanf(argument(text, 7), "%lu", &megabytes) == 1) {
            uint64_t mb = static_cast<uint64_t>(megabytes) & 0xffffffffu;
            hash_entries = mb * 1048576u / 24u;
            if (game && !tt_set_size(game, hash_entries))
                protocol_telluser("Hash table reduced to %" PRIu64 " entries\n", game->tt_size);
        }
    } else if (prefix(text, "cores")) {
        set_cores(text);
    } else if (contains(text, "analyze") || contains(text, "analyse")) {
        if (!game)
            return PASS_END;
        set_thinking_hook(protocol_print);
        game->out_thinking = protocol_print;
        game->analyse_mode = 1;
        analysis_done = false;
        engine_active = false;
        return PASS_ANALYSIS_ONLY;
    } else if (contains(text, "force")) {
        engine_active = false;
        return PASS_ANALYSIS_ONLY;
    } else if (contains(text, "undo")) {
        if (game)
            take_back(game);
    } else if (contains(text, "remove")) {
        if (game) {
            take_back(game);
            take_back(game);
        }
    } else if (contains(text, "setboard")) {
        const char* blank = std::strchr(text, ' ');
        if (!game && !replace_game())
            return PASS_END;
        if (blank)
            fen_read(game, skip_white_space(blank));
        game->ponder_move = 0;
    } else if (contains(text, "eval")) {
        if (!game)
            return PASS_END;
        std::printf("%d\n", evaluate(game, game->board.side_to_move));
    } else if (contains(text, "readfen") || contains(text, "readepd")) {
        read_fen_file(text);
    } else if (contains(text, "sd ")) {
        int depth;
        if (std::sscanf(text, "sd %d", &depth) == 1)
            search_depth = depth;
    } else if (contains(text, "go")) {
        if (!game)
            return PASS_END;
        engine_active = true;
        engine_side = game->board.side_to_move;
        if (game->moves_per_control != 0) {
            int64_t m = static_cast<int64_t>(game->ply / 2);
            if (engine_side == white)
                m += static_cast<int64_t>(game->ply % 2);
            game->moves_to_go = game->moves_per_control - static_cast<int32_t>(m % game->moves_per_control);
        }
    } else if (contains(text, "st ")) {
        int seconds;
        if (std::sscanf(argument(text, 3), "%d", &seconds) == 1) {
            move_time_s = seconds;
            fixed_time_control = true;
            if (game) {
                int64_t ms = static_cast<int64_t>(seconds) * 1000;
                set_fixed_time(game, static_cast<int32_t>(ms > 2147483647 ? 2147483647 : ms));
                if (nps_rate >= 1)
                    game->node_limit = static_cast<uint64_t>(nps_rate) * static_cast<uint64_t>(seconds);
            }
        }
    } else if (contains(text, "computer")) {
    } else if (prefix(text, "prompt on")) {
        prompt_on = true;
    } else if (prefix(text, "prompt off")) {
        prompt_on = false;
    } else if (contains(text, "lift")) {
        show_targets(argument(text, 5));
    } else if (contains(text, "put")) {
    } else if (contains(text, "random")) {
        random_seed(static_cast<uint32_t>(std::time(nullptr)));
    } else if (contains(text, "easy") || contains(text, "ponder off")) {
        ponder_enabled = false;
    } else if (contains(text, "hard") || contains(text, "ponder on")) {
        ponder_enabled = true;
    } else if (contains(text, "nopost")) {
        set_thinking_hook(nullptr);
    } else if (contains(text, "post")) {
        set_thinking_hook(protocol_print);
    } else if (text[0] == '?') {
    } else if (contains(text, "hint")) {
        if (!game)
            return PASS_END;
        print_hint(game);
    } else if (contains(text, "otim")) {
    } else if (contains(text, "ping")) {
        protocol_print("pong %s\n", argument(text, 5));
    } else if (contains(text, "result")) {
    } else if (contains(text, "time")) {
        set_clock_from_time(text);
    } else if (contains(text, "nps")) {
        int rate;
        if (std::sscanf(argument(text, 4), "%d", &rate) == 1) {
            nps_rate = rate;
            if (game) {
                game->node_limit = 0;
                if (move_time_s >= 1 && rate >= 1)
                    game->node_limit = static_cast<uint64_t>(rate) * static_cast<uint64_t>(move_time_s);
            }
        }
    } else if (contains(text, "maxnodes")) {
        unsigned count = 0;
        if (std::sscanf(argument(text, 9), "%u", &count) != 1)
            count = 0;
        if (game)
            game->node_limit = count;
    } else if (contains(text, "level")) {
        set_level(text);
    } else if (exact(text, "quit")) {
        quit_program();
    } else if (exact(text, "board")) {
        if (game)
            board_print(&game->board);
    } else if (exact(text, "moves")) {
        print_moves();
    } else if (game) {
        game_reserve_history(game);
        if (!parse_user_move(game, text) && *text)
            protocol_print("Illegal move: %s\n", text);
    } else {
        protocol_print("Illegal move: %s\n", text);
    }
    return PASS_FULL;
}

int main_loop()
{
    for (;;) {
        if (prompt_on)
            print_prompt();
        if (ponder_instead_of_reading(game)) {
            line[0] = 0;
        } else if (!std::fgets(line, sizeof line, stdin)) {
            game_free(game);
            game = nullptr;
            return 0;
        }
        protocol_serve_line(line);
    }
}

game_factory_t factory_by_name(const char* name)
{
    if (!std::strcmp(name, "spartan"))
        return new_spartan_game;
    if (!std::strcmp(name, "seirawan"))
        return new_seirawan_game;
    if (!std::strcmp(name, "berolina"))
        return new_berolina_game;
    if (!std::strcmp(name, "normal"))
        return new_chess_game;
    return nullptr;
}

// tarnwick perft DEPTH [--variant V] [--fen FEN] [--moves "M1 M2"] [--divide]
int perft_command(int argc, char** argv)
{
    int depth = argc > 2 ? std::atoi(argv[2]) : 1;
    game_factory_t factory = new_chess_game;
    const char* fen = nullptr;
    const char* moves = nullptr;
    bool divide = false;
    for (int i = 3; i < argc; i++) {
        if (!std::strcmp(argv[i], "--variant") && i + 1 < argc) {
            factory = factory_by_name(argv[++i]);
            if (!factory) {
                std::fprintf(stderr, "unknown variant: %s\n", argv[i]);
                return 2;
            }
        } else if (!std::strcmp(argv[i], "--fen") && i + 1 < argc) {
            fen = argv[++i];
        } else if (!std::strcmp(argv[i], "--moves") && i + 1 < argc) {
            moves = argv[++i];
        } else if (!std::strcmp(argv[i], "--divide")) {
            divide = true;
        } else {
            std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
            return 2;
        }
    }
    game_t* g = factory();
    if (!g || (tt_set_size(g, 1), !game_reset(g))) {
        std::fprintf(stderr, "could not create a game\n");
        game_free(g);
        return 2;
    }
    if (fen)
        fen_read(g, fen);
    for (const char* p = moves ? moves : ""; *p;) {
        while (*p == ' ')
            p++;
        size_t n = 0;
        while (p[n] && p[n] != ' ')
            n++;
        if (!n)
            break;
        char word[256];
        bool ok = n < sizeof word;
        if (ok) {
            std::memcpy(word, p, n);
            word[n] = 0;
            game_reserve_history(g);
            ok = parse_user_move(g, word);
        }
        if (!ok) {
            std::fprintf(stderr, "Illegal move: %.*s\n", static_cast<int>(n), p);
            game_free(g);
            return 2;
        }
        p += n;
    }
    game_reserve_history(g);
    uint64_t t0 = now_us(), nodes = 0;
    if (divide && depth >= 1) {
        movelist_t list;
        generate_moves(&list, g, g->board.side_to_move);
        bool trusted = g->board.in_check;
        for (int i = 0; i < list.count; i++) {
            move_t m = list.moves[i];
            make_move(g, m);
            if (trusted || move_was_legal(g, m)) {
                uint64_t n = perft(g, depth - 1);
                char buf[16];
                std::printf("%s: %" PRIu64 "\n", move_to_coordinates(m, buf), n);
                nodes += n;
            }
            unmake_move(g);
        }
    } else {
        nodes = perft(g, depth);
    }
    uint64_t ms = (now_us() - t0) / 1000;
    std::printf("Nodes searched: %" PRIu64 "\n", nodes);
    std::printf("Time: %" PRIu64 " ms, %" PRIu64 " nodes/s\n", ms, ms ? nodes * 1000 / ms : nodes * 1000);
    game_free(g);
    return 0;
}

}  // namespace

void protocol_serve_line(char* text)
{
    trim_line_end(text);
    pass_e pass = dispatch(skip_white_space(text));
    if (pass != PASS_END)
        engine_turn(pass != PASS_ANALYSIS_ONLY, pass == PASS_PLAY_ALWAYS);
    refresh_current_moves();
}

void protocol_start()
{
    // Settings, output buffer, process-wide tables, output hooks, streams.
    search_depth = 60;
    nps_rate = -1;
    move_time_s = 0;
    if (!output_buffer)
        output_buffer = static_cast<char*>(std::malloc(65536));
    attack_init(pawn_orthodox, pawn_hoplite);
    init_square_names(8, 8);
    eval_init();
    zobrist_init();
    set_default_output();
    set_print_hook(nullptr);
    set_thinking_hook(protocol_print);
    set_printf_hook(protocol_telluser);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    game = nullptr;
    current_moves.count = 0;
    hash_entries = 1048576;
    engine_side = black;
    engine_active = true;
    game_factory = new_chess_game;
    prompt_on = true;
    ponder_enabled = false;
}

void protocol_end()
{
    game_free(game);
    game = nullptr;
}

void protocol_set_depth_cap(int depth) { depth_cap = depth; }

int xboard_main(int argc, char** argv)
{
    protocol_start();

    if (argc >= 2 && !std::strcmp(argv[1], "perft"))
        return perft_command(argc, argv);
    if (argc >= 2 && !std::strcmp(argv[1], "bench"))
        return bench_command(argc >= 3 ? std::atoi(argv[2]) : 6, argc >= 4 ? std::atoi(argv[3]) : 1);

    return main_loop();
}
