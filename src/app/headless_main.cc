// quorvinta-headless SCRIPT: runs the program on the virtual-time backend, in the current
// directory, with input from SCRIPT; prints the event log on standard output.
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/program.h"
#include "platform/headless/headless_backend.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: quorvinta-headless SCRIPT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "quorvinta-headless: cannot read " << argv[1] << "\n";
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  qv::Script script;
  std::string error;
  if (!qv::ParseScript(text.str(), script, error)) {
    std::cerr << "quorvinta-headless: " << error << "\n";
    return 2;
  }
  qv::HeadlessBackend backend(std::move(script), std::cout);
  qv::Platform platform(backend);
  try {
    qv::RunProgram(platform, false);
  } catch (const qv::ProgramStop& stop) {
    backend.Log(stop.reason == qv::ProgramStop::kEnded ? "end quit" : "end script");
  }
  std::cout.flush();
  if (!backend.output_error().empty()) {
    std::cerr << "quorvinta-headless: " << backend.output_error() << "\n";
    return 1;
  }
  return 0;
}
