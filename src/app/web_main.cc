// Quorvinta in a web page: the program on the browser's backend, in the directory the page keeps
// in the browser's storage. The page's address gives the command line and the screen modes.
#include <cstdio>
#include <string>

#include "app/program.h"
#include "platform/web/web_backend.h"

int main() {
  qv::WebBackend backend;
  qv::Platform platform(backend);
  // What the program writes to the text screen goes to the browser's console as well, as it
  // stayed on the console after the original ended. Through stdio: the streams of <iostream>
  // would bring the whole of the locale's machinery into the program (a quarter of its size).
  platform.text().SetLineSink([](const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  });
  try {
    qv::RunProgram(platform, false);
  } catch (const qv::ProgramStop&) {
    // QUIT, or a fatal start-up message.
  }
  backend.ProgramEnded();
  return 0;
}
