#include "play/game_stats.h"

#include <string>

#include "board/board.h"
#include "game/stats_file.h"
#include "platform/files.h"
#include "platform/guards.h"
#include "screen/buttons.h"
#include "screen/layout.h"

namespace qv {
namespace {

// The window of the help menu, the same size and place, eight rows higher at 640x350.
constexpr int kLeft = 100, kTop = 70, kRight = 540, kBottom = 320;
constexpr int kColumn = 16;  // the first column of the text, inside the window's frame

void WriteStatsText(Game& game, const char* name, const std::string& text) {
  game.settings.error_flag = kFalse;
  TextOutput file(game.platform.errors());
  if (file.Open(name)) file.Print(text);
  file.Close();
}

// The counts kept; none when there is no file yet. A damaged file is said once: its bytes go to
// QUORVINT.STA.bad and an empty file takes its place.
Stats ReadStats(Game& game) {
  Platform& p = game.platform;
  const std::string name = FindNameIgnoringCase(kStatsFile);
  if (name.empty()) return {};
  // A file of every row is some 1,200 bytes; one much longer is damaged whatever it holds.
  std::optional<std::string> text = ReadTextFile(name, 8 * 1024, p.errors());
  if (!text) return {};
  StatsReading reading = ParseStatsFile(*text);
  if (reading.stats) return *reading.stats;
  WriteStatsText(game, kDamagedStatsFile, *text);
  WriteStatsText(game, kStatsFile, FormatStatsFile({}));
  std::string first = name + " line " + std::to_string(reading.line) + ": " + reading.fault + ".";
  std::string second = std::string("Kept as ") + kDamagedStatsFile +
                       "; the counts start again. Click either button.";
  first.resize(80, ' ');
  second.resize(80, ' ');
  p.Beep();
  {
    PointerHidden hidden(p);
    p.SetTextColor(12);
    p.LocateText(game.settings.status_row, 1);
    p.PrintText(first);
    p.LocateText(game.settings.status_row + 1, 1);
    p.PrintText(second);
  }
  while (!ClickCounted(p)) {
  }
  {
    PointerHidden hidden(p);
    p.LocateText(game.settings.status_row + 1, 1);
    p.PrintText(std::string(80, ' '));
  }
  return {};
}

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string RightAligned(int n, std::size_t width) {
  std::string text = std::to_string(n);
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

}  // namespace

void CountFinishedGame(Game& game) {
  Stats stats = ReadStats(game);
  const Settings& s = game.settings;
  const PieceCounts counts = CountPieces(game.board, game.game_type());
  CountGame(stats, game.game_type(), OpponentOf(s.player_mode, s.skill_level, game.strong_ms > 0),
            counts.player1, counts.player2);
  WriteStatsText(game, kStatsFile, FormatStatsFile(stats));
}

void ShowStats(Game& game) {
  Platform& p = game.platform;
  const Stats stats = ReadStats(game);
  const int shift = BarLayoutFor(game.settings.screen_mode).text_rows == 60 ? 0 : -8;
  const int top = kTop + 8 * shift, bottom = kBottom + 8 * shift;
  const int first_row = 11 + shift, last_row = 38 + shift;
  PixelBlock under;
  {
    PointerHidden hidden(p);
    under = p.SaveBlock(kLeft, top, kRight, bottom);
    // The rows over the board lie outside the text window of the bar.
    p.SetTextWindow(1, p.text().rows());
    p.FillBox(kLeft, top, kRight, bottom, 0);
    p.OutlineBox(kLeft, top, kRight, bottom, 15);
    p.OutlineBox(kLeft + 2, top + 2, kRight - 2, bottom - 2, 15);
    p.SetTextColor(14);
    p.LocateText(first_row + 1, 36);
    p.PrintText("STATISTICS");
    p.SetTextColor(15);
    p.LocateText(first_row + 3, kColumn);
    p.PrintText(Padded("", 22) + "Played  Won Lost Drawn Best");
    int row = first_row + 5;
    static constexpr const char* kTypeNames[] = {"Standard Quorvinta", "Multi level interactive",
                                                 "3 Level Quorvinta"};
    for (int type = 1; type <= kStatsGameTypes; ++type) {
      bool named = false;
      for (int o = 1; o <= kOpponents; ++o) {
        const StatsRow& r = stats.Row(static_cast<GameType>(type), static_cast<Opponent>(o));
        // The rows that would run past the window stay in the file.
        if (r.played == 0 || row > last_row - 3) continue;
        if (!named) {
          p.SetTextColor(11);
          p.LocateText(row++, kColumn);
          p.PrintText(kTypeNames[type - 1]);
          named = true;
        }
        p.SetTextColor(10);
        p.LocateText(row++, kColumn);
        p.PrintText(Padded("  " + std::string(OpponentName(static_cast<Opponent>(o))), 22) +
                    RightAligned(r.played, 6) + RightAligned(r.won, 5) + RightAligned(r.lost, 5) +
                    RightAligned(r.drawn, 6) + RightAligned(r.best_margin, 5));
      }
    }
    p.SetTextColor(15);
    if (row == first_row + 5) {
      p.LocateText(row, kColumn);
      p.PrintText("No game has been counted yet.");
    }
    p.LocateText(last_row - 1, kColumn);
    p.PrintText("Counted from player 1's side. Click to close.");
  }
  while (!ClickCounted(p)) {
  }
  PointerHidden hidden(p);
  // The board area holds no text of its own: blanks put its cells back, the block its pixels.
  for (int row = first_row; row <= last_row; ++row) {
    p.LocateText(row, kColumn);
    p.PrintText(std::string(50, ' '));
  }
  p.SetTextWindow(game.settings.status_row, p.text().rows());
  p.RestoreBlock(kLeft, top, under);
}

}  // namespace qv
