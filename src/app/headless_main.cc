// quorvinta-headless SCRIPT: runs the program on the virtual-time backend, in the current
// directory, with input from SCRIPT; prints the event log on standard output.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program.h"
#include "platform/headless/headless_backend.h"
#include "screen/script_places.h"

namespace {

void PrintUsage(std::ostream& out) {
  out << "Usage: quorvinta-headless SCRIPT\n"
         "Runs Quorvinta with virtual time in the current directory, with the mouse and\n"
         "keyboard input of SCRIPT, and prints what happens on standard output.\n"
         "The script language is described in quorvinta-headless(6).\n"
         "\n"
         "Options:\n"
      << qv::OptionsHelp(qv::RunnerOptions());
}

}  // namespace

int main(int argc, char** argv) {
  qv::IgnoreBrokenPipes();
  const qv::ProgramStart start =
      qv::ReadCommandLine({"quorvinta-headless", QV_VERSION, qv::RunnerOptions(), PrintUsage}, argc,
                          argv, std::cout, std::cerr);
  if (start.exit_status) return *start.exit_status;
  const qv::CommandLine& line = start.line;
  if (line.words.size() != 1) {
    PrintUsage(std::cerr);
    return 2;
  }
  const std::string& script_name = line.words[0];
  std::ifstream in(script_name, std::ios::binary);
  if (!in) {
    std::cerr << "quorvinta-headless: cannot read " << script_name << "\n";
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
  // The script's command line loses the options that change play, as the game's own does.
  std::vector<std::string> words;
  std::istringstream arg_words(script.args);
  for (std::string word; arg_words >> word;) words.push_back(word);
  qv::CommandLine game_line;
  if (!qv::ParseCommandLine(words, qv::PlayOptions(), game_line, error)) {
    std::cerr << "quorvinta-headless: args: " << error << "\n";
    return 2;
  }
  script.args = game_line.GameText();
  qv::HeadlessBackend backend(std::move(script), std::cout);
  qv::Platform platform(backend);
  backend.SetPlaceFinder([&platform](qv::ScriptPlace place, int a, int b) {
    return qv::ScriptPlaceOnScreen(platform.framebuffer().mode(), place, a, b);
  });
  try {
    qv::RunProgram(platform, false, game_line.strong_ms.value_or(0), game_line.Remote(),
                   game_line.aids);
  } catch (const qv::ProgramStop& stop) {
    backend.Log(stop.reason == qv::ProgramStop::kEnded ? "end quit" : "end script");
  }
  // The event log is the runner's answer: one that did not reach its reader fails the run. Why
  // is known only when the last write fails; an earlier failure's errno is long gone.
  const bool failed_before = !std::cout;
  errno = 0;
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "quorvinta-headless: cannot write to standard output";
    if (!failed_before && errno != 0) std::cerr << ": " << std::strerror(errno);
    std::cerr << "\n";
    return 1;
  }
  if (!backend.output_error().empty()) {
    std::cerr << "quorvinta-headless: " << backend.output_error() << "\n";
    return 1;
  }
  return 0;
}
