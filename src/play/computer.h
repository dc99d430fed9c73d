#pragma once
// The computer player's turn.

#include <optional>

#include "board/board.h"
#include "board/rules.h"
#include "engine/search.h"
#include "game/game.h"

namespace qv {

// The search's limits for `budget_ms` milliseconds of thinking on the platform's clock. The
// search also stops at `max_nodes` (0: no cap): on the headless backend computing takes no
// virtual time, so there the nodes decide, and a script plays the same moves at every run.
engine::SearchLimits ThinkingLimits(Platform& platform, int budget_ms, std::uint64_t max_nodes);

// The limits of a strong "Deep thought" (Game::strong_ms): on a clock that runs, the search stops
// on it alone, after at most `strong_ms` milliseconds (earlier when the next depth could not end
// in time, or the result is known). On a virtual clock it stops after kStrongNodesPerMs positions
// a millisecond instead, which keeps a headless script's moves the same at every run.
engine::SearchLimits StrongLimits(Platform& platform, int strong_ms);
inline constexpr std::uint64_t kStrongNodesPerMs = 3000;

// The engine's move for the side named by the TurnFlag within those limits; kNoCell when that
// side has no legal move.
CellRef SearchedMove(Game& game, const engine::SearchLimits& limits);

// The move the chooser of the SkillLevel takes from the gain table, kNoCell for none. The random
// and positional choosers start a fresh sequence from the time of day at every call; with
// Game::strong_ms set, "Deep thought" searches instead.
CellRef ChooseComputerMove(Game& game, const GainTable& gains);

// Plays one move for the side named by the TurnFlag: the played cell flashes white for a second,
// then every piece is repainted. Returns the move, or nothing (and draws nothing) when that side
// had no legal move.
std::optional<CellRef> ComputerMove(Game& game);

}  // namespace qv
