// The protocol driver: program entry, command loop, command set, engine turn.
#pragma once

#include "move.h"

struct game_t;

// Matches a move text of the interface against the generated moves and plays it.
// Returns true when a move was played or the text held only blanks.
bool parse_user_move(game_t* game, const char* text);

// A move in the coordinate form an interface sends: e2e4, e7e8q, b1c3h, e1g1, h1e1h.
// buf holds at least 16 characters.
const char* move_to_coordinates(move_t m, char* buf);

int xboard_main(int argc, char** argv);
