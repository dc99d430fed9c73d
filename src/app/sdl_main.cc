// quorvinta [OPTION]... [WORD]...: the game in an SDL2 window. The options are the program's
// own; the words are the game's command line, and any word skips the help window at start-up.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/command_line.h"
#include "app/data_directory.h"
#include "app/program.h"
#include "platform/recording_backend.h"
#include "platform/sdl/sdl_backend.h"
#include "screen/error_report.h"

namespace {

void PrintUsage(std::ostream& out) {
  out << "Usage: quorvinta [OPTION]... [WORD]...\n"
         "Quorvinta: flip your opponent's pieces on a board of hexagons, in a window.\n"
         "Without a WORD the help window opens at start-up; any WORD skips it.\n"
         "\n"
         "Options:\n"
      << qv::OptionsHelp(qv::GameOptions())
      << "\n"
         "Controls: everything is done with the mouse; the middle button stands for both\n"
         "buttons pressed together (level 3 in the three-level games, clearing a cell in the\n"
         "board setup editor). Or by keyboard: F1 to F10 press the buttons of the bar, the\n"
         "arrows move the pointer from cell to cell, Enter, Shift+Enter and Ctrl+Enter (or 1,\n"
         "2 and 3) act as the left, the right and both buttons, Y and N answer a question.\n"
         "Alt+Enter or F11 toggles fullscreen; F12 saves a screenshot\n"
         "(quorvinta-DATE-TIME.png, beside the game's files; with --data-dir in the pictures\n"
         "folder, XDG_PICTURES_DIR).\n"
         "The playing aids (off unless --aids or AIDS in the options menu turns them on) say\n"
         "whose turn it is and who won by how much, outline the legal moves, mark the last\n"
         "move, highlight the help topic under the pointer, ask about changing a game in\n"
         "progress once a game, and say what the play bar's SAVE wrote.\n"
         "\n"
         "Files: the game keeps QUORVINT.CLR (colors), QUORVINT.TMP (settings), QUORVINT.AID\n"
         "(the playing aids' switch), SAVEGAME.QRV (a saved position) and *.QBS (board\n"
         "setups) in the current directory, or in the directory given by --data-dir. The\n"
         "desktop launcher uses --data-dir without DIR.\n"
         "\n"
         "Environment:\n"
         "  XDG_DATA_HOME         where --data-dir without DIR keeps the files\n"
         "  QV_SCALE=N            the window scale when --scale is not given\n"
         "  QV_DISPLAY=MODES      the screen modes the display offers: \"12 9\" (the default),\n"
         "                        \"12\", \"9\" or \"none\"; --ega stands for \"9\"\n"
         "  QV_TIMING=1           say on stderr how long start-up took to the first screen\n"
         "  QV_REMOTE_USER        the user name at the broker of --remote, with its password\n"
         "                        in QV_REMOTE_PASSWORD or the first line of the file that\n"
         "                        QV_REMOTE_PASSWORD_FILE names (never on the command line)\n"
         "  SDL_VIDEODRIVER       SDL's video driver (x11, wayland, ...)\n";
}

}  // namespace

int main(int argc, char** argv) {
  qv::IgnoreBrokenPipes();
  const qv::ProgramStart start = qv::ReadCommandLine(
      {"quorvinta", QV_VERSION, qv::GameOptions(), PrintUsage}, argc, argv, std::cout, std::cerr);
  if (start.exit_status) return *start.exit_status;
  const qv::CommandLine& line = start.line;
  // The whole line is checked before anything is made: a data directory that cannot be used
  // leaves no recording behind, and a recording that cannot be written no new data directory.
  // The recording's name is taken where it was typed, before the data directory is entered.
  std::string record_path;
  if (line.record) {
    std::error_code ec;
    record_path = std::filesystem::absolute(*line.record, ec).string();
    if (ec) record_path = *line.record;
    const std::string refusal = qv::WriteRefusal(record_path);
    if (!refusal.empty()) {
      std::cerr << "quorvinta: cannot write " << *line.record << ": " << refusal << "\n";
      return 1;
    }
  }
  if (line.data_dir) {
    std::string error;
    std::string dir = *line.data_dir;
    if (dir.empty())
      dir = qv::UserDataDirectory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), error);
    if (dir.empty() || !qv::EnterDataDirectory(dir, error)) {
      std::cerr << "quorvinta: " << error << "\n";
      return 1;
    }
  }

  qv::SdlOptions options = qv::SdlOptions::FromEnvironment();
  // Started with a data directory (the launcher does), the game's files are where nobody looks:
  // screenshots go to the user's pictures instead.
  if (line.data_dir) {
    options.screenshot_dir = qv::PicturesDirectory(
        std::getenv("XDG_PICTURES_DIR"), std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  }
  if (line.scale) options.scale = *line.scale;
  if (line.fullscreen) options.fullscreen = true;
  if (line.ega) {
    options.offers_mode_12 = false;
    options.offers_mode_9 = true;
  }
  int status = 0;
  try {
    qv::SdlBackend window(line.GameText(), options);
    // Opened (and emptied) only once the window is there to record.
    std::ofstream record;
    std::unique_ptr<qv::RecordingBackend> recorder;
    if (line.record) {
      errno = 0;
      record.open(record_path, std::ios::binary | std::ios::trunc);
      if (!record) {
        std::cerr << "quorvinta: cannot write " << *line.record << ": "
                  << std::strerror(errno != 0 ? errno : EIO) << "\n";
        return 1;
      }
      recorder = std::make_unique<qv::RecordingBackend>(
          window, record, "quorvinta " QV_VERSION ": a session for quorvinta-headless");
    }
    qv::Backend& backend = recorder ? static_cast<qv::Backend&>(*recorder) : window;
    qv::Platform platform(backend);
    // What the program writes to the text screen stays readable in the terminal after the
    // window is gone, as it stayed on the console after the original ended.
    platform.text().SetLineSink([](const std::string& text) { std::cout << text << std::endl; });
    // The status line says what went wrong, as it always did; the terminal also says with which
    // file, since the files may live far from where the game was started.
    platform.errors().SetFileNote([](int code, const std::string& name) {
      std::error_code ec;
      const std::filesystem::path path = std::filesystem::absolute(name, ec);
      std::cerr << "quorvinta: " << (ec ? name : path.string()) << ": " << qv::ErrorMessage(code)
                << "\n";
    });
    try {
      qv::RunProgram(platform, true, line.strong_ms.value_or(0), line.Remote(), line.aids);
    } catch (const qv::ProgramStop&) {
      // QUIT, a fatal start-up message, or the window closed (the settings are saved then).
    }
    if (recorder) {
      // A recording that did not reach its file is lost, and the session is no bug report.
      int error = recorder->Finish();
      record.close();
      if (error == 0 && !record) error = EIO;
      if (error != 0) {
        std::cerr << "quorvinta: cannot write " << *line.record << ": " << std::strerror(error)
                  << "\n";
        status = 1;
      }
    }
    if (window.DisplayLost()) {
      std::cerr << "quorvinta: the connection to the display was lost\n";
      return 1;
    }
    // Start-up has said that the game cannot run here.
    if (!window.DisplayOffers(12) && !window.DisplayOffers(9)) return 1;
  } catch (const std::exception& e) {
    std::cerr << "quorvinta: " << e.what() << "\n";
    return 1;
  }
  return status;
}
