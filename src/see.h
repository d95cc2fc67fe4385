// Static exchange evaluation of captures.
#pragma once

#include <cstdint>

#include "move.h"

struct game_t;

// Material the side to move wins (positive) or loses with capture m once both sides have
// recaptured on the target with their least valuable pieces while it pays. Works for every
// piece type, en passant and gating captures; the game is left unchanged.
int32_t static_exchange(const game_t* game, move_t m);
