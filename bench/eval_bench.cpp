// Speed of the static evaluation and of the static exchange evaluation over the perft
// reference positions, one benchmark per variant (the tables follow the variant set up last).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bitboard.h"
#include "evaluate.h"
#include "game.h"
#include "hashkey.h"
#include "hashtable.h"
#include "move.h"
#include "movegen.h"
#include "see.h"
#include "square.h"
#include "variants.h"

#include "perft_file.h"

namespace {

// The games of one variant's reference positions, each set up from its FEN.
struct position_set_t {
    // The set owns these games and its destructor frees them, so hand the set on by reference: a
    // copy would free the same games twice.
    std::vector<game_t*> games;
    ~position_set_t()
    {
        for (game_t* g : games) game_free(g);
    }
};

// Fills the set for one variant. Lines of other variants, lines without a FEN and games that
// cannot be created are left out, so the set may come back empty and both callers test for that
// before timing.
void load_positions(position_set_t& set, const variant_record_t& v)
{
    attack_init(pawn_orthodox, pawn_hoplite);
    init_square_names(8, 8);
    eval_init();
    zobrist_init();
    for (const test_support::reference_t& r : test_support::read_reference_file(TARNWICK_REFERENCE_DIR "/perft.txt")) {
        if (r.variant != v.name || r.fen.empty()) continue;
        game_t* g = game_create(v.set_up, 1024);  // also installs the variant's tables
        if (!g) continue;
        fen_read(g, r.fen.c_str());
        set.games.push_back(g);
    }
}

void bm_evaluate(benchmark::State& state)
{
    const variant_record_t& v = variant_records[state.range(0)];
    position_set_t set;
    load_positions(set, v);
    if (set.games.empty()) {
        state.SkipWithError("no reference positions (tests/data/perft.txt)");
        return;
    }
    // One iteration runs over the whole set, so the reported time is per pass; the items counted
    // below turn it into a rate per evaluation.
    for (auto _ : state)
        for (game_t* g : set.games) {
            benchmark::DoNotOptimize(evaluate(g, g->board.side_to_move));
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set.games.size()));
    state.SetLabel(v.name);
}

void bm_static_exchange(benchmark::State& state)
{
    const variant_record_t& v = variant_records[state.range(0)];
    position_set_t set;
    load_positions(set, v);
    // Borrows its game from the set, which is declared earlier in the function and so outlives the
    // list of captures.
    struct capture_t {
        const game_t* game;
        move_t move;
    };
    // Captures are collected before the timed loop, which keeps move generation out of the
    // measured time.
    std::vector<capture_t> captures;
    static movelist_t list;
    for (game_t* g : set.games) {
        generate_moves(&list, g, g->board.side_to_move);
        for (int i = 0; i < list.count; i++)
            if (is_capture(list.moves[i])) captures.push_back({g, list.moves[i]});
    }
    if (captures.empty()) {
        state.SkipWithError("no captures in the reference positions");
        return;
    }
    for (auto _ : state)
        for (const capture_t& c : captures) {
            benchmark::DoNotOptimize(static_exchange(c.game, c.move));
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(captures.size()));
    state.SetLabel(std::string(v.name) + ", " + std::to_string(captures.size()) + " captures");
}

// DenseRange includes both ends, hence the minus one: each argument is an index into
// variant_records.
BENCHMARK(bm_evaluate)->DenseRange(0, VARIANT_COUNT - 1);
BENCHMARK(bm_static_exchange)->DenseRange(0, VARIANT_COUNT - 1);

}  // namespace
