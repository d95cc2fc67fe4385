#include "xboard.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bitboard.h"
#include "evaluate.h"
#include "game.h"
#include "hashkey.h"
#include "movegen.h"
#include "square.h"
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

namespace {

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

// build/tarnwick perft DEPTH [--variant V] [--fen FEN] [--moves "M1 M2"] [--divide]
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
    game_t* game = factory();
    if (!game || (tt_set_size(game, 1), !game_reset(game))) {
        std::fprintf(stderr, "could not create a game\n");
        game_free(game);
        return 2;
    }
    if (fen)
        fen_read(game, fen);
    if (moves) {
        char word[256];
        const char* p = moves;
        while (*p) {
            while (*p == ' ')
                p++;
            size_t n = 0;
            while (p[n] && p[n] != ' ')
                n++;
            if (!n)
                break;
            if (n >= sizeof word) {
                std::fprintf(stderr, "Illegal move: %.*s\n", static_cast<int>(n), p);
                game_free(game);
                return 2;
            }
            std::memcpy(word, p, n);
            word[n] = 0;
            p += n;
            game_reserve_history(game);
            if (!parse_user_move(game, word)) {
                std::fprintf(stderr, "Illegal move: %s\n", word);
                game_free(game);
                return 2;
            }
        }
    }
    game_reserve_history(game);
    uint64_t t0 = now_us(), nodes = 0;
    if (divide && depth >= 1) {
        movelist_t list;
        generate_moves(&list, game, game->board.side_to_move);
        bool trusted = game->board.in_check;
        for (int i = 0; i < list.count; i++) {
            move_t m = list.moves[i];
            make_move(game, m);
            if (trusted || move_was_legal(game, m)) {
                uint64_t n = perft(game, depth - 1);
                char buf[16];
                std::printf("%s: %" PRIu64 "\n", move_to_coordinates(m, buf), n);
                nodes += n;
            }
            unmake_move(game);
        }
    } else {
        nodes = perft(game, depth);
    }
    uint64_t ms = (now_us() - t0) / 1000;
    std::printf("Nodes searched: %" PRIu64 "\n", nodes);
    std::printf("Time: %" PRIu64 " ms, %" PRIu64 " nodes/s\n", ms, ms ? nodes * 1000 / ms : nodes * 1000);
    game_free(game);
    return 0;
}

}  // namespace

int xboard_main(int argc, char** argv)
{
    attack_init(pawn_orthodox, pawn_hoplite);
    init_square_names(8, 8);
    eval_init();
    zobrist_init();
    if (argc >= 2 && !std::strcmp(argv[1], "perft"))
        return perft_command(argc, argv);
    return 0;
}
