// quorvinta [ARGS]: the game in an SDL2 window. Any argument skips the help window at start-up.
#include <exception>
#include <iostream>
#include <string>

#include "app/program.h"
#include "platform/sdl/sdl_backend.h"

int main(int argc, char** argv) {
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  try {
    qv::SdlBackend backend(command_line, qv::SdlOptions::FromEnvironment());
    qv::Platform platform(backend);
    // What the program writes to the text screen stays readable in the terminal after the
    // window is gone, as it stayed on the console after the original ended.
    platform.text().SetLineSink([](const std::string& line) { std::cout << line << std::endl; });
    try {
      qv::RunProgram(platform, true);
    } catch (const qv::ProgramStop&) {
      // QUIT, a fatal start-up message, or the window closed (the settings are saved then).
    }
  } catch (const std::exception& e) {
    std::cerr << "quorvinta: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
