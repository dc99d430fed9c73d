// resolve_places SCRIPT: prints SCRIPT with its named places ("click button N", "click cell X Y",
// "move cell X Y") as the screen pixels the headless runner takes for them, so that the browser
// test can click where the runner clicks. The screen mode is 640x350 when the script's display
// offers only that mode, else 640x480.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "screen/script_places.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: resolve_places SCRIPT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "resolve_places: cannot read " << argv[1] << "\n";
    return 2;
  }
  std::vector<std::string> lines;
  int mode = 12;
  for (std::string line; std::getline(in, line);) {
    if (line == "display 9") mode = 9;
    lines.push_back(line);
  }
  for (const std::string& line : lines) {
    std::istringstream words(line);
    std::string verb, kind;
    words >> verb >> kind;
    const bool button = kind == "button", cell = kind == "cell";
    if ((verb != "click" && verb != "move") || (!button && !cell)) {
      std::cout << line << "\n";
      continue;
    }
    int a = 0, b = 0;
    words >> a;
    if (cell) words >> b;
    std::string rest;
    std::getline(words, rest);
    const auto [x, y] = qv::ScriptPlaceOnScreen(
        mode, button ? qv::ScriptPlace::kButton : qv::ScriptPlace::kCell, a, b);
    std::cout << verb << " " << x << " " << y << rest << "\n";
  }
  return 0;
}
