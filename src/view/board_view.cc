#include "view/board_view.h"

#include <string>
#include <string_view>

#include "platform/guards.h"

namespace qv {
namespace {

constexpr int kBoardColor = 7;  // the background, and every empty region
constexpr int kFrameColor = 15;
constexpr int kFlashColor = 15;

struct Box {
  int x1, y1, x2, y2;
};

// Everything that differs between the two screen modes. The drawing strings are the grid's own
// pen commands; the steps between cells and columns are relative moves, so the whole grid is one
// walk of the pen from the anchor of cell (1, 2).
struct Geometry {
  Box board;
  Box frames[2];
  int frame_count;
  int anchor_left;    // CellAnchor x of column 1
  int anchor_top;     // CellAnchor y of y = 0
  int anchor_pitch;   // pixels per unit of y (half a hexagon's height)
  int fill_row_lift;  // fill points sit this many rows above the anchor's row
  std::string_view first_anchor;
  std::string_view outer_hexagon;
  std::string_view inner_hexagons;
  std::string_view step_down;
  std::string_view next_odd_column;
  std::string_view odd_to_even;
  std::string_view next_even_column;
};

constexpr Geometry kWide = {
    .board = {0, 0, 639, 388},
    .frames = {{0, 0, 639, 388}, {2, 2, 637, 386}},
    .frame_count = 2,
    .anchor_left = 24,
    .anchor_top = 4,
    .anchor_pitch = 19,
    .fill_row_lift = 0,
    .first_anchor = "BM24,42",
    .outer_hexagon = "E19R19F19G19L19H19",
    .inner_hexagons = "BR9E13R13F13G13L13H13BR9E7R7F7G7L7H7BL18",
    .step_down = "BM+0,+38",
    .next_odd_column = "BM+76,-342",
    .odd_to_even = "BM-570,-19",
    .next_even_column = "BM+76,-380",
};

// At 640x350 the board rectangle is one pixel narrower and shorter than its single frame.
constexpr Geometry kNarrow = {
    .board = {0, 0, 638, 284},
    .frames = {{0, 0, 639, 285}, {}},
    .frame_count = 1,
    .anchor_left = 20,
    .anchor_top = 3,
    .anchor_pitch = 14,
    .fill_row_lift = 1,
    .first_anchor = "BM20,31",
    .outer_hexagon = "E14R24F14G14L24H14",
    .inner_hexagons = "BR9E10R15F10G10L15H10BR9E5R7F5G5L7H5BL18",
    .step_down = "BM+0,+28",
    .next_odd_column = "BM+76,-252",
    .odd_to_even = "BM-570,-14",
    .next_even_column = "BM+76,-280",
};

constexpr int kColumnPitch = 38;
// Fill points lie on the anchor's row, this far right: in the outer ring, the middle ring and
// the inner hexagon. In a Standard game all three lie inside the one hexagon.
constexpr int kFillOffset[kLevels] = {3, 13, 23};

const Geometry& GeometryOf(int screen_mode) { return screen_mode == 9 ? kNarrow : kWide; }

// An outline's hexagon from the cell's anchor: its left corner `inset` pixels right of the
// anchor, `slope` pixels of each slanted side, `top` pixels of its top and bottom sides; and the
// row of the dot that marks the region, up from the anchor's row. Each lies between the region's
// own sides, so that no pixel of the grid is drawn over.
struct Inset {
  int inset, slope, top, dot_lift;
};
struct Insets {
  int dot_x;
  Inset standard;
  Inset level[kLevels];
};
constexpr Insets kWideInsets = {
    28, {4, 15, 19, 0}, {{4, 16, 17, 16}, {13, 10, 11, 10}, {21, 4, 7, 0}}};
constexpr Insets kNarrowInsets = {
    26, {4, 10, 24, 0}, {{4, 12, 20, 12}, {13, 7, 12, 7}, {21, 2, 7, 0}}};

const Inset& InsetOf(const BoardLook& look, int level) {
  const Insets& insets = look.screen_mode == 9 ? kNarrowInsets : kWideInsets;
  return LevelsInPlay(look.game_type) > 1 ? insets.level[level - 1] : insets.standard;
}

bool InPlay(const BoardLook& look, CellRef cell) {
  return cell.x > 0 && IsCell(cell) && cell.level <= LevelsInPlay(look.game_type);
}

// The grid and the fill border must be the same color or the fills run through the lines.
// Drawing strings refuse colors beyond 15 while fills take the low four bits, so an
// out-of-range setting (the color defaults file is read unchecked) is reduced here once for
// both.
int GridColor(const BoardLook& look) { return look.grid_color & 15; }

bool ThreeLevelGrid(const BoardLook& look) { return LevelsInPlay(look.game_type) > 1; }

void FillRegion(Platform& platform, const Geometry& g, int x, int y, int level, int color,
                int border) {
  const int px = g.anchor_left + kColumnPitch * (x - 1) + kFillOffset[level - 1];
  const int py = g.anchor_top + g.anchor_pitch * y - g.fill_row_lift;
  platform.FloodFill(px, py, color, border);
}

int RegionColor(const BoardLook& look, int value) {
  switch (value) {
    case kPlayer1:
      return look.player1_color;
    case kPlayer2:
      return look.player2_color;
    default:
      return kBoardColor;
  }
}

void RepeatInto(std::string& out, int times, std::string_view cell, std::string_view step) {
  for (int i = 0; i < times; ++i) {
    out += cell;
    out += step;
  }
}

// Every region of the levels in play in the color of what the board holds there.
void FillAllRegions(Platform& platform, const BoardLook& look, const Board& board) {
  const Geometry& g = GeometryOf(look.screen_mode);
  const int border = GridColor(look);
  const int levels = LevelsInPlay(look.game_type);
  for (const Place& place : OddFirstOrder()) {
    for (int level = 1; level <= levels; ++level) {
      const int color = RegionColor(look, board.At(place.x, place.y, level));
      FillRegion(platform, g, place.x, place.y, level, color, border);
    }
  }
}

}  // namespace

void DrawGrid(Platform& platform, const BoardLook& look) {
  const Geometry& g = GeometryOf(look.screen_mode);
  TicksDisabled ticks(platform);
  PointerHidden hidden(platform);

  platform.FillBox(g.board.x1, g.board.y1, g.board.x2, g.board.y2, kBoardColor);
  for (int i = 0; i < g.frame_count; ++i) {
    const Box& f = g.frames[i];
    platform.OutlineBox(f.x1, f.y1, f.x2, f.y2, kFrameColor);
  }

  std::string start = "C" + std::to_string(GridColor(look));
  start += g.first_anchor;
  platform.RunDrawString(start);

  std::string cell(g.outer_hexagon);
  if (ThreeLevelGrid(look)) cell += g.inner_hexagons;

  // Odd columns hold nine cells (y 2..18), even columns ten (y 1..19).
  std::string odd_column;
  RepeatInto(odd_column, 9, cell, g.step_down);
  odd_column += g.next_odd_column;
  for (int column = 0; column < 8; ++column) platform.RunDrawString(odd_column);

  platform.RunDrawString(g.odd_to_even);

  std::string even_column;
  RepeatInto(even_column, 10, cell, g.step_down);
  even_column += g.next_even_column;
  for (int column = 0; column < 7; ++column) platform.RunDrawString(even_column);
}

void DrawPieces(Platform& platform, const BoardLook& look, const Board& board) {
  PointerHidden hidden(platform);
  TicksHeld held(platform);
  FillAllRegions(platform, look, board);
}

void OutlineCell(Platform& platform, const BoardLook& look, CellRef cell, int color) {
  if (!InPlay(look, cell)) return;
  const Geometry& g = GeometryOf(look.screen_mode);
  const Inset& in = InsetOf(look, cell.level);
  const int x = g.anchor_left + kColumnPitch * (cell.x - 1) + in.inset;
  const int y = g.anchor_top + g.anchor_pitch * cell.y;
  const std::string slope = std::to_string(in.slope), top = std::to_string(in.top);
  PointerHidden hidden(platform);
  platform.RunDrawString("C" + std::to_string(color & 15) + "BM" + std::to_string(x) + "," +
                         std::to_string(y) + "E" + slope + "R" + top + "F" + slope + "G" + slope +
                         "L" + top + "H" + slope);
}

void MarkCell(Platform& platform, const BoardLook& look, CellRef cell, int color) {
  if (!InPlay(look, cell)) return;
  const Geometry& g = GeometryOf(look.screen_mode);
  const int x = g.anchor_left + kColumnPitch * (cell.x - 1) +
                (look.screen_mode == 9 ? kNarrowInsets : kWideInsets).dot_x;
  const int y = g.anchor_top + g.anchor_pitch * cell.y - InsetOf(look, cell.level).dot_lift;
  PointerHidden hidden(platform);
  platform.FillBox(x - 1, y - 1, x + 1, y + 1, color & 15);
}

void FlashCell(Platform& platform, const BoardLook& look, const Board& board, CellRef cell) {
  PointerHidden hidden(platform);
  TicksHeld held(platform);
  if (cell.x > 0 && IsCell(cell)) {
    const Geometry& g = GeometryOf(look.screen_mode);
    FillRegion(platform, g, cell.x, cell.y, cell.level, kFlashColor, GridColor(look));
    platform.Pause(1);
  }
  FillAllRegions(platform, look, board);
}

}  // namespace qv
