// Self-play data: see datagen.h. One line a game:
//   result <1-0|1/2-1/2|0-1> | fen <start> | moves <m1 m2 ...> | quiet <ply>:<score> ...
// where ply counts the moves played from the start and score is the search's score of that
// position, White's point of view. A position is quiet when its side to move is not in
// check and the quiescence search returns the static evaluation.
#include "datagen.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "evaluate.h"
#include "game.h"
#include "genrand.h"
#include "movegen.h"
#include "play.h"
#include "search.h"
#include "variants.h"
#include "movetext.h"

namespace {

// Consecutive moves whose score says the same side wins by this much end the game.
constexpr int ADJUDICATE_SCORE = 1000;
constexpr int ADJUDICATE_MOVES = 6;
constexpr int MAX_DEPTH = 40;

int last_score;  // the search's last reported score, the side to move's point of view
void remember_score(game_t*, int, int score) { last_score = score; }

std::vector<std::string> read_openings(const char* path)
{
    std::vector<std::string> lines;
    FILE* f = std::fopen(path, "r");
    if (!f) return lines;
    char buf[1024];
    while (std::fgets(buf, sizeof buf, f)) {
        std::string line(buf);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        // An EPD line may carry operations after the position (";", "bm", "id"): keep the
        // fields of the position itself.
        size_t semi = line.find(';');
        if (semi != std::string::npos) line.erase(semi);
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    std::fclose(f);
    return lines;
}

bool quiet(game_t* game)
{
    if (game->board.in_check) return false;
    const int side = game->board.side_to_move;
    const uint64_t limit = game->node_limit;
    game->node_limit = 0;
    game->search_aborted = false;
    const int q = quiescence(game, -MATE, MATE, 0, 0);
    game->node_limit = limit;
    return q == evaluate(game, side);
}

struct sample_t {
    int ply, score;
};

// One game; false when no game could be started (no legal move after the random ones).
// The node limit's own check asks for the exact count, which a search can step past; this
// hook, asked between polls, ends such a search soon after.
int past_node_limit(game_t* game) { return game->node_limit && game->moves_searched >= game->node_limit; }

void quiet_hooks(game_t* game, uint64_t nodes)
{
    game->out_print = game->out_thinking = nullptr;
    game->out_printf = nullptr;
    game->time_up_check = nullptr;
    game->input_hook = past_node_limit;
    game->out_report = remember_score;
    game->node_limit = nodes;
}

bool play_game(game_t* game, const char* fen, const datagen_options_t& o, std::string& line)
{
    if (!game_reset(game)) return false;
    quiet_hooks(game, o.nodes);
    if (fen) fen_read(game, fen);
    game_reserve_history(game);
    std::string moves;
    char buf[16];
    for (int i = 0; i < o.random_plies; i++) {
        movelist_t list;
        generate_legal_moves(&list, game, game->board.side_to_move);
        if (list.count == 0) return false;
        move_t m = list.moves[random_next() % static_cast<uint32_t>(list.count)];
        moves.append(move_to_coordinates(m, buf)).push_back(' ');
        make_move(game, m);
        game_reserve_history(game);
    }
    {
        movelist_t list;
        generate_legal_moves(&list, game, game->board.side_to_move);
        if (list.count == 0) return false;
    }

    std::vector<sample_t> samples;
    const char* result = "1/2-1/2";
    int streak = 0, streak_sign = 0;
    for (int plies = o.random_plies; plies < o.max_plies; plies++) {
        const int side = game->board.side_to_move;
        const bool is_quiet = quiet(game);
        last_score = 0;
        game->nodes_visited = game->moves_searched = 0;
        if (!think(game, MAX_DEPTH)) {
            if (game_end == GAME_CHECKMATE) result = side == white ? "0-1" : "1-0";
            break;
        }
        const int white_score = side == white ? last_score : -last_score;
        if (is_quiet && !is_mate_score(last_score)) samples.push_back({plies, white_score});
        moves.append(move_to_coordinates(game->move_history[game->ply - 1], buf)).push_back(' ');
        game_reserve_history(game);

        const int sign = white_score >= ADJUDICATE_SCORE ? 1 : white_score <= -ADJUDICATE_SCORE ? -1 : 0;
        streak = sign != 0 && sign == streak_sign ? streak + 1 : sign != 0;
        streak_sign = sign;
        if (streak >= ADJUDICATE_MOVES) {
            result = sign > 0 ? "1-0" : "0-1";
            break;
        }
    }
    if (!moves.empty()) moves.pop_back();
    line.assign("result ");
    line.append(result).append(" | fen ").append(fen ? fen : game->start_fen);
    line.append(" | moves ").append(moves).append(" | quiet");
    for (const sample_t& s : samples) {
        std::snprintf(buf, sizeof buf, " %d:%d", s.ply, s.score);
        line.append(buf);
    }
    return true;
}

}  // namespace

int datagen_run(const datagen_options_t& o)
{
    const variant_record_t* v = variant_by_name(o.variant);
    if (!v) {
        std::fprintf(stderr, "unknown variant: %s\n", o.variant);
        return 2;
    }
    std::vector<std::string> openings;
    if (o.openings) {
        openings = read_openings(o.openings);
        if (openings.empty()) {
            std::fprintf(stderr, "no openings in %s\n", o.openings);
            return 2;
        }
    }
    FILE* out = o.out ? std::fopen(o.out, "a") : stdout;
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", o.out);
        return 2;
    }
    game_t* game = game_create(v->set_up, 1u << 16);
    if (!game) {
        std::fprintf(stderr, "could not create a game\n");
        return 2;
    }
    random_seed(o.seed);
    std::string line;
    for (int played = 0; played < o.games;) {
        const char* fen = openings.empty() ? nullptr : openings[random_next() % openings.size()].c_str();
        if (!play_game(game, fen, o, line)) continue;
        std::fprintf(out, "%s\n", line.c_str());
        std::fflush(out);
        played++;
    }
    game_free(game);
    if (out != stdout) std::fclose(out);
    return 0;
}
