#include "variants.h"

#include <cstdlib>
#include <cstring>

#include "bitboard.h"
#include "board.h"
#include "eval_weights.h"
#include "evaluate.h"
#include "game.h"
#include "hashtable.h"

namespace {

// Promotion choices: the four orthodox pieces; Seirawan chess adds the Hawk and the
// Elephant; the Spartan side promotes to its own officers and a second king.
constexpr uint16_t ORTHODOX_PROMOTIONS = type_set({KNIGHT, BISHOP, ROOK, QUEEN});
constexpr uint16_t SEIRAWAN_PROMOTIONS = type_set({KNIGHT, BISHOP, ROOK, QUEEN, WARLORD, ROOK_KNIGHT});
constexpr uint16_t SPARTAN_PROMOTIONS = type_set({LIEUTENANT, CAPTAIN, GENERAL, WARLORD, SKING});
static_assert(ORTHODOX_PROMOTIONS == 30 && SEIRAWAN_PROMOTIONS == 5150 && SPARTAN_PROMOTIONS == 3968);

// Everything that tells one variant from another.
struct variant_t {
    const char* name;
    const char* start_fen;
    int white_pawn_kind, black_pawn_kind;
    const char* white_letters;
    const char* black_letters;
    const char* notation;
    const char* type10_name;
    const char* type12_name;
    uint16_t white_promotions, black_promotions;
    // Lines sent to the interface when the variant is chosen: the moves of pieces it does not
    // know, in Betza notation (XBoard 4.9's "piece" command); null when it knows them all.
    const char* interface_text;
};

// clang-format off
constexpr variant_t chess = {"Chess", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
                             pawn_orthodox, pawn_orthodox, "PNBRQK       ", " nbrqkp      ",
                             " NBRQK LCGWKM", "Warlord", "R+N", ORTHODOX_PROMOTIONS, ORTHODOX_PROMOTIONS, nullptr};
constexpr variant_t seirawan = {"Seirawan chess", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR [HEhe] w KQkq -",
                                pawn_orthodox, pawn_orthodox, "PNBRQK    H E", " nbrqkp   h e",
                                " NBRQK LCGHKE", "Hawk", "Elephant", SEIRAWAN_PROMOTIONS,
                                SEIRAWAN_PROMOTIONS, nullptr};
constexpr variant_t berolina = {"Berolina chess", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
                                pawn_berolina, pawn_berolina, "PNBRQK       ", " nbrqkp      ",
                                " NBRQK LCGWKM", "Warlord", "R+N", ORTHODOX_PROMOTIONS, ORTHODOX_PROMOTIONS,
                                // Steps diagonally forward (two from its first square), captures
                                // straight ahead, also en passant.
                                "piece P& fmFfceWifmnA\n"};
constexpr variant_t spartan = {"Spartan chess", "lgkcckwl/hhhhhhhh/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ -",
                               pawn_orthodox, pawn_hoplite, "PNBRQK       ", "      hlcgwk ",
                               " NBRQK LCGWKM", "Warlord", "R+N", ORTHODOX_PROMOTIONS, SPARTAN_PROMOTIONS, nullptr};
// clang-format on

// weights: the variant's place in variant_records, which orders the weight tables too.
game_t* set_up(const variant_t& v, int weights)
{
    game_t* game = game_new();
    if (!game)
        return nullptr;
    attack_init(v.white_pawn_kind, v.black_pawn_kind);
    eval_init(tuned_weights[weights]);
    char* fen = copy_text(v.start_fen);
    char* name = copy_text(v.name);
    char* interface_text = v.interface_text ? copy_text(v.interface_text) : nullptr;
    if (!fen || !name || (v.interface_text && !interface_text)) {
        std::free(fen);
        std::free(name);
        std::free(interface_text);
        game_free(game);
        return nullptr;
    }
    std::free(game->setup_text);
    game->setup_text = interface_text;
    std::free(game->start_fen);
    game->start_fen = fen;
    std::free(game->variant_name);
    game->variant_name = name;
    reset_piece_tables();
    std::memcpy(white_piece_letters, v.white_letters, PIECE_TYPES + 1);
    std::memcpy(black_piece_letters, v.black_letters, PIECE_TYPES + 1);
    std::memcpy(notation_letters, v.notation, PIECE_TYPES + 1);
    piece_names[WARLORD] = v.type10_name;
    piece_names[ROOK_KNIGHT] = v.type12_name;
    promotion_types[white] = v.white_promotions;
    promotion_types[black] = v.black_promotions;
    return game;
}

}  // namespace

game_t* new_chess_game() { return set_up(chess, 0); }
game_t* new_spartan_game() { return set_up(spartan, 1); }
game_t* new_seirawan_game() { return set_up(seirawan, 2); }
game_t* new_berolina_game() { return set_up(berolina, 3); }

const variant_record_t variant_records[VARIANT_COUNT] = {
    {"normal", "chess", chess.name, new_chess_game, true, 0},
    {"spartan", nullptr, spartan.name, new_spartan_game, true, 4},
    {"seirawan", nullptr, seirawan.name, new_seirawan_game, true, 5},
    {"berolina", nullptr, berolina.name, new_berolina_game, true, 2},
};

const variant_record_t* variant_by_name(const char* name)
{
    for (const variant_record_t& v : variant_records)
        if (!std::strcmp(name, v.name))
            return &v;
    return nullptr;
}

game_t* game_create(game_factory_t set_up, uint64_t table_entries, bool* full_table)
{
    game_t* game = set_up();
    if (!game)
        return nullptr;
    bool full = tt_set_size(game, table_entries);
    if (!game_reset(game)) {
        game_free(game);
        return nullptr;
    }
    if (full_table)
        *full_table = full;
    return game;
}
