// The four variant set-ups. Each creates a game record (still to be reset) and
// installs the process-wide tables of its variant.
#pragma once

struct game_t;

typedef game_t* (*game_factory_t)();

game_t* new_chess_game();
game_t* new_seirawan_game();
game_t* new_berolina_game();
game_t* new_spartan_game();
