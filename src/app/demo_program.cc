// A small stand-in for the game until start-up exists: it chooses a graphics mode as the game
// does, draws a few labels, a hexagon and text lines, and ends on a click or a key.
#include "app/program.h"

namespace qv {

[[noreturn]] void RunProgram(Platform& p) {
  int error = 0;
  p.errors().SetHandler([&](int code) { error = code; });
  p.SetGraphicsMode(12);
  if (error) {
    error = 0;
    p.SetGraphicsMode(9);
  }
  if (error) {
    p.SetTextMode();
    p.PrintText("Quorvinta requires EGA/VGA graphics.", true);
    p.EndProgram();
  }
  bool wide = p.framebuffer().height() == 480;
  if (p.MouseReset() == 0) {
    p.SetTextMode();
    p.PrintText("No mouse driver detected.", true);
    p.PrintText("Quorvinta requires a Microsoft compatible mouse.", true);
    p.EndProgram();
  }
  const int rows = wide ? 60 : 43, first = wide ? 50 : 37;
  p.SetTextLayout(80, rows);
  p.SetTextWindow(first, rows);
  p.SetPointerRange(10, 10, 630, wide ? 470 : 340);
  std::string y = wide ? "460" : "341";
  p.FillBox(0, 0, 639, wide ? 391 : 287, 7);
  p.RunDrawString("C0 BM300,100 R20 F10 G10 L20 H10 E10");
  p.FloodFill(310, 105, 12, 0);
  p.RunDrawString("C14 BM8," + y + "U20R5D20L5");
  p.SetTextColour(11);
  p.LocateText(first + 1, 1);
  p.PrintText("Quorvinta platform demonstration.", true);
  p.SetTextColour(15);
  p.PrintText("Click either button or press a key to end.", false);
  p.ShowPointer();
  while (p.LeftPresses() == 0 && p.RightPresses() == 0 && p.ReadKey().empty()) {
  }
  p.SetTextMode();
  p.PrintText("Goodbye.", true);
  p.EndProgram();
}

}  // namespace qv
