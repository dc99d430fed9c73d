#include "play/aids.h"

#include <algorithm>
#include <optional>
#include <string>

#include "game/aids_file.h"
#include "game/game_record.h"
#include "platform/files.h"
#include "platform/guards.h"
#include "screen/board_screen.h"

namespace qv {
namespace {

// The turn line stands on the line below the status line, left of column 30, where the forfeit
// and game-over messages begin; SAVE's longer message covers "Illegal move..." (columns 32 to
// 46) as well, and is taken away whole.
constexpr int kTurnColumn = 1;
constexpr int kTurnWidth = 28;
constexpr int kSavedWidth = 47;

// A file of the switch is some 25 bytes; a longer one is damaged whatever it holds.
constexpr std::size_t kLongestAidsFile = 64;

// The text color is put back: the screens' own lines are printed in whatever color the line
// before them left, and the aids must not change that.
void PrintPadded(Game& game, int row, int column, std::string text, std::size_t width, int color) {
  Platform& p = game.platform;
  if (text.size() < width) text.resize(width, ' ');
  const int before = p.text().text_color();
  PointerHidden hidden(p);
  p.SetTextColor(color);
  p.LocateText(row, column);
  p.PrintText(text);
  p.SetTextColor(before);
}

// White, unless the grid is white: a dot in the grid's color would hold the fills back.
int MarkColor(const Game& game) { return (game.settings.grid_color & 15) == 15 ? 0 : 15; }

void MarkLastMove(Game& game) {
  if (game.aids.last_move.x == 0) return;
  MarkCell(game.platform, game.Look(), game.aids.last_move, MarkColor(game));
}

void DrawOutlines(Game& game) {
  const int color = game.turn_flag ? game.settings.player1_color : game.settings.player2_color;
  const int levels = LevelsInPlay(game.game_type());
  PointerHidden hidden(game.platform);
  for (const Place& place : OddFirstOrder()) {
    const Gains gains = CountGains(game.board, place.x, place.y, game.Rules());
    for (int level = 1; level <= levels; ++level) {
      if (gains[level] > 0) {
        OutlineCell(game.platform, game.Look(), {place.x, place.y, level}, color);
      }
    }
  }
}

}  // namespace

void ReadAidsSwitch(Game& game) {
  const std::string name = FindNameIgnoringCase(kAidsFile);
  if (name.empty()) return;
  std::optional<std::string> text = ReadTextFile(name, kLongestAidsFile, game.platform.errors());
  if (text && ParseAidsFile(*text)) game.aids.on = true;
}

void SaveAidsSwitch(Game& game) {
  game.settings.error_flag = kFalse;
  TextOutput file(game.platform.errors());
  if (file.Open(kAidsFile)) file.Print(FormatAidsFile(game.aids.on));
  file.Close();
  game.settings.error_flag = kFalse;
}

void AidsNewGame(Game& game) {
  game.aids.last_move = kNoCell;
  game.aids.change_confirmed = false;
}

void AidsShowTurn(Game& game, bool computer_side) {
  if (!game.aids.on) return;
  const Settings& s = game.settings;
  std::string text;
  if (computer_side) {
    text = "The computer is thinking.";
  } else if (s.player_mode == PlayerMode::kPlayerVsComputer) {
    text = "Your move.";
  } else {
    text = game.turn_flag ? "Player 1 to move." : "Player 2 to move.";
  }
  PrintPadded(game, s.status_row + 1, kTurnColumn, text, kTurnWidth,
              game.turn_flag ? s.player1_color : s.player2_color);
}

std::string AidsResultText(PieceCounts counts, bool against_computer) {
  const std::string high = std::to_string(std::max(counts.player1, counts.player2));
  const std::string low = std::to_string(std::min(counts.player1, counts.player2));
  if (counts.player1 == counts.player2) return "Drawn game, " + high + " each.";
  if (counts.player1 > counts.player2) {
    return std::string(against_computer ? "You win" : "Player 1 wins") + ", " + high + " to " +
           low + ".";
  }
  return std::string(against_computer ? "The computer wins" : "Player 2 wins") + ", " + high +
         " to " + low + ".";
}

void AidsShowResult(Game& game) {
  if (!game.aids.on) return;
  const Settings& s = game.settings;
  const std::string text = AidsResultText(CountPieces(game.board, game.game_type()),
                                          s.player_mode == PlayerMode::kPlayerVsComputer);
  // The turn line is over; the status line is not written again until the click that ends the
  // game.
  PrintPadded(game, s.status_row + 1, kTurnColumn, "", kTurnWidth, 15);
  PrintPadded(game, s.status_row, 1, text, 80, 14);
}

void AidsOutlineMoves(Game& game) {
  if (!game.aids.on) return;
  DrawOutlines(game);
  game.aids.outlined = true;
}

void AidsBoardRepainted(Game& game) {
  if (!game.aids.on) return;
  if (game.aids.outlined) DrawOutlines(game);
  MarkLastMove(game);
}

void AidsTurnEnds(Game& game, bool keeps_mark) {
  if (!game.aids.on) return;
  if (game.aids.saved_shown) {
    PrintPadded(game, game.settings.status_row + 1, kTurnColumn, "", kSavedWidth, 15);
    game.aids.saved_shown = false;
  }
  if (!game.aids.outlined) return;
  RepaintPieces(game);
  game.aids.outlined = false;
  if (keeps_mark) MarkLastMove(game);
}

void AidsMoveMade(Game& game, CellRef move) {
  if (!game.aids.on || move.x == 0) return;
  game.aids.last_move = move;
  MarkLastMove(game);
}

void AidsMovesReplaced(Game& game) { game.aids.last_move = kNoCell; }

void AidsShowSaved(Game& game) {
  if (!game.aids.on) return;
  PrintPadded(game, game.settings.status_row + 1, kTurnColumn,
              std::string("Saved the position to ") + kSavedGameFile + ".", kSavedWidth, 15);
  game.aids.saved_shown = true;
}

}  // namespace qv
