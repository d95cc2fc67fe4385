#include "commands.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game.h"
#include "genrand.h"
#include "movegen.h"
#include "movetext.h"
#include "play.h"
#include "search.h"
#include "threads.h"
#include "timer.h"
#include "variants.h"

namespace {


struct bench_position_t {
    game_factory_t factory;
    const char* fen;  // null: the variant's start position
    int depth;        // at the default bench depth
};

// Four positions of each variant (openings, middlegames, endgames with promotions and
// gating), each at the depth that makes it between about 100000 and 350000 nodes, so that
// no position outweighs the others and a change anywhere shows in the total.
const bench_position_t bench_positions[] = {
    {new_chess_game, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 1 16", 5},
    {new_chess_game, "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4},
    {new_chess_game, "r1b1kb2/p2qn2r/2pp1npp/1pPPpp2/4P3/2NB1N1P/PP3PP1/R1BQ1RK1 w q b6 0 13", 7},
    {new_chess_game, "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 4 10", 8},
    {new_spartan_game, "1gk1ckw1/4P1h1/3c4/1l3B2/3P1R2/1P1h2Q1/PB4KP/4R3 b - - 0 37", 7},
    {new_spartan_game, "l1kc2w1/g6P/3h1h2/7N/4P2h/2P5/Ph3RB1/RNB3K1 b - - 0 21", 7},
    {new_spartan_game, "l1kcckwl/h1hhhh1h/4g3/1N1h4/P7/5N2/2PhBPPP/1RBQK2R w K - 0 10", 8},
    {new_spartan_game, "Q1g2k1l/3k2hh/4h1w1/1h1c2l1/1P4h1/2Q1PB1P/1BK5/R5R1 w - - 1 38", 8},
    {new_seirawan_game, "rnbqkbnr/1pp2ppp/p7/3pP3/4P3/8/PPP2PPP/RNBQKBNR[EHeh] w KQBCDFGkqbcdfg d6 0 4", 5},
    {new_seirawan_game, "r3k2r/pp6/3bb1h1/1P1Hp2B/3n4/3P2P1/PE1B2PR/R2QK3[e] b Qkq - 0 28", 8},
    {new_seirawan_game, "rnbekb1r/pp3pp1/1q2pn2/2pp2Bp/8/2PP1NP1/PP2PPBP/RN1Q1RK1[EHh] b ABDkqbcf - 2 7", 6},
    {new_seirawan_game, "r2qk2r/1pp2pp1/e7/2bp4/4PPb1/NE2P1H1/PBP1NK1p/R5Q1[h] b kqd - 0 28", 5},
    {new_berolina_game, nullptr, 8},
    {new_berolina_game, "r1bqkb1r/1pp1ppp1/1pn2np1/4Pp2/5B2/2N5/PPPQPPPP/R3KBNR w KQkq f5e6 0 6", 8},
    {new_berolina_game, "4kb1r/1ppnpppp/1pp1b3/2q4P/2PQ1Pn1/2NB1N2/1PPP1PP1/r1B1K2R w Kk - 0 15", 8},
    {new_berolina_game, "3k1br1/1bp1p1pp/2p1pn2/rnP3Pp/7R/PPP1BN2/P1N2PP1/R3KB2 w Q h5g6 0 16", 7},
};

void print_root_move(move_t m, uint64_t nodes, void*)
{
    char buf[16];
    std::printf("%s: %" PRIu64 "\n", move_to_coordinates(m, buf), nodes);
}

}  // namespace

int perft_command(int argc, char** argv)
{
    int depth = argc > 2 ? std::atoi(argv[2]) : 1;
    game_factory_t factory = new_chess_game;
    const char* fen = nullptr;
    const char* moves = nullptr;
    bool divide = false;
    for (int i = 3; i < argc; i++) {
        if (!std::strcmp(argv[i], "--variant") && i + 1 < argc) {
            const variant_record_t* v = variant_by_name(argv[++i]);
            if (!v) {
                std::fprintf(stderr, "unknown variant: %s\n", argv[i]);
                return 2;
            }
            factory = v->set_up;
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
    game_t* g = game_create(factory, 1);
    if (!g) {
        std::fprintf(stderr, "could not create a game\n");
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
    uint64_t t0 = now_us();
    uint64_t nodes = divide && depth >= 1 ? perft_divide(g, depth, print_root_move, nullptr) : perft(g, depth);
    uint64_t ms = (now_us() - t0) / 1000;
    std::printf("Nodes searched: %" PRIu64 "\n", nodes);
    std::printf("Time: %" PRIu64 " ms, %" PRIu64 " nodes/s\n", ms, ms ? nodes * 1000 / ms : nodes * 1000);
    game_free(g);
    return 0;
}

namespace {

inline constexpr int BENCH_POSITIONS = sizeof bench_positions / sizeof bench_positions[0];

// One pass of the bench positions at a thread count: each position's time to its depth
// (microseconds) and nodes of every thread into us[] and nodes[]; the lines of each position
// printed. Returns false when a game could not be created.
bool bench_pass(int depth, uint64_t us[], uint64_t nodes[])
{
    int index = 0;
    for (const bench_position_t& p : bench_positions) {
        game_t* game = game_create(p.factory, 1u << 18);
        if (!game) {
            std::fprintf(stderr, "could not create a game\n");
            return false;
        }
        if (p.fen)
            fen_read(game, p.fen);
        game_reserve_history(game);
        game->out_print = game->out_thinking = nullptr;
        game->time_up_check = nullptr;
        game->input_hook = nullptr;
        random_seed(20261222);
        // Another depth than the default moves every position's depth by as much.
        int position_depth = p.depth + depth - BENCH_DEPTH;
        if (position_depth < 1)
            position_depth = 1;
        if (position_depth > MAX_SEARCH_DEPTH)
            position_depth = MAX_SEARCH_DEPTH;
        const uint64_t t0 = now_us();
        bool played = think(game, position_depth);
        us[index] = now_us() - t0;
        nodes[index] = game->nodes_visited + threads_helper_nodes();
        char buf[16];
        const char* best = played ? move_to_coordinates(game->move_history[game->ply - 1], buf) : "(none)";
        std::printf("position %2d  %-16s depth %2d  nodes %10" PRIu64 "  best %s\n", index + 1, game->variant_name,
                    position_depth, nodes[index], best);
        index++;
        game_free(game);
    }
    return true;
}

uint64_t median(const uint64_t values[], int n)
{
    uint64_t v[BENCH_POSITIONS];
    for (int i = 0; i < n; i++)
        v[i] = values[i];
    std::qsort(v, static_cast<size_t>(n), sizeof v[0], [](const void* a, const void* b) {
        const uint64_t x = *static_cast<const uint64_t*>(a), y = *static_cast<const uint64_t*>(b);
        return (x > y) - (x < y);
    });
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int bench_command(int depth, int threads)
{
    if (threads < 1 || threads > MAX_CORES) {
        std::fprintf(stderr, "threads must be 1 to %d\n", MAX_CORES);
        return 2;
    }
    // More than one thread: a pass at each count from one, doubling, up to the count asked
    // for, so that the time to depth of each shows beside one thread's.
    static uint64_t us[MAX_CORES + 1][BENCH_POSITIONS], nodes[MAX_CORES + 1][BENCH_POSITIONS];
    int counts[MAX_CORES + 1], passes = 0;
    for (int c = threads > 1 ? 1 : threads; c < threads; c *= 2)
        counts[passes++] = c;
    counts[passes++] = threads;
    uint64_t total = 0, ms = 0;
    for (int k = 0; k < passes; k++) {
        threads_set_cores(counts[k]);
        if (passes > 1)
            std::printf("threads %d\n", counts[k]);
        const uint64_t t0 = now_us();
        if (!bench_pass(depth, us[k], nodes[k]))
            return 1;
        ms = (now_us() - t0) / 1000;
        total = 0;
        for (int i = 0; i < BENCH_POSITIONS; i++)
            total += nodes[k][i];
    }
    if (passes > 1) {
        // Time to depth: each position's time at one thread over its time at the count, the
        // median of the positions (a median, as single positions vary much from run to run).
        // Nodes per second beside it: far below the thread count times one thread's, the
        // threads did not have a core each.
        std::printf("\nthreads  time to depth ms  nodes        nodes/s     speed-up (median)\n");
        for (int k = 0; k < passes; k++) {
            uint64_t sum_us = 0, sum_nodes = 0, ratio[BENCH_POSITIONS];
            for (int i = 0; i < BENCH_POSITIONS; i++) {
                sum_us += us[k][i];
                sum_nodes += nodes[k][i];
                ratio[i] = us[k][i] ? us[0][i] * 1000 / us[k][i] : 1000;
            }
            const uint64_t r = median(ratio, BENCH_POSITIONS);
            const uint64_t rate = sum_us ? sum_nodes * 1000000 / sum_us : 0;
            std::printf("%7d  %16" PRIu64 "  %11" PRIu64 "  %10" PRIu64 "  %" PRIu64 ".%03" PRIu64 "\n", counts[k],
                        sum_us / 1000, sum_nodes, rate, r / 1000, r % 1000);
        }
    }
    const uint64_t nps = ms ? total * 1000 / ms : 0;
    std::printf("Nodes searched: %" PRIu64 "\n", total);
    std::printf("Time: %" PRIu64 " ms, %" PRIu64 " nodes/s\n", ms, nps);
    // The last line in the form distributed testing frameworks read the bench from.
    std::printf("%" PRIu64 " nodes %" PRIu64 " nps\n", total, nps);
    threads_end();
    return 0;
}
