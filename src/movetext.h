// Move texts: every form the engine writes a move in, and the reading of an interface's
// move text against the legal moves of the position. The protocol front ends, the perft
// and bench commands and the thinking output all go through here.
#pragma once

#include "move.h"

struct game_t;

// Protocol form (" e2-e4", "Ng1-f3", "O-O", "Bf1-c4/Hf1"); writes into buf (at least
// 256 characters) or into a shared buffer when buf is null.
const char* move_to_text(move_t m, char* buf);

// Short form for principal-variation lines (" e4", "Nf3", "exd5", "(null)").
const char* move_to_san(move_t m, char* buf);

// A move in the coordinate form an interface sends: e2e4, e7e8q, b1c3h, e1g1, h1e1h.
// buf holds at least 16 characters.
const char* move_to_coordinates(move_t m, char* buf);

// The text of the engine's own move on an XBoard "move" line: castling and drops in the
// protocol form (O-O, N@e4), every other move in coordinates with a lower-case promotion or
// gating letter (a blank after a move that has none). buf holds at least 256 characters.
const char* move_to_engine_text(move_t m, char* buf);

// Whether the first word of a text has the form of a move: coordinates (e2e4), a drop
// (N@e4) or castling (O-O, O-O-O); the first two with an optional promotion or gating
// letter.
bool looks_like_move(const char* text);

// Whether a text, as an interface may write it, names the move m: its coordinates with a
// promotion or gating letter in either case, or O-O / O-O-O for a castling; blanks around
// it and a leading "usermove" are allowed.
bool text_names_move(const char* text, move_t m);

// The legal move of the current position that a move text of the interface names, or 0
// (also for a text of blanks only). A text whose squares fit no move lists the legal moves
// on standard error.
move_t read_move_text(game_t* game, const char* text);

// Matches a move text of the interface against the legal moves and plays it. Returns true
// when a move was played or the text held only blanks.
bool parse_user_move(game_t* game, const char* text);
