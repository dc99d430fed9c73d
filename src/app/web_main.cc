// Quorvinta in a web page: the program on the browser's backend, in the directory the page keeps
// in the browser's storage. The page's address gives the command line and the screen modes.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/program.h"
#include "platform/web/web_backend.h"
#include "remote/game_code.h"

// What the page's address asks of remote play (web/page.js): the broker's WebSocket address
// (empty: none), the code of a game to join at the start and the code to host under (empty:
// none).
// clang-format off
EM_JS(char*, qv_remote_setting, (int which), {
  var text = Module.qv.remote()[["broker", "join", "code"][which]] || "";
  var size = lengthBytesUTF8(text) + 1;
  var at = _malloc(size);
  stringToUTF8(text, at, size);
  return at;
});
// clang-format on

namespace {

std::string RemoteSetting(int which) {
  char* text = qv_remote_setting(which);
  std::string setting = text;
  std::free(text);
  return setting;
}

// The broker, the game to join and the code to host under, as the desktop's --remote, --join
// and --code give them. A code to join that is no code is left to the game, which says so; one
// to host under that is none is not taken, and the game makes a new one.
qv::RemoteSettings RemoteFromPage() {
  qv::RemoteSettings remote;
  remote.broker_url = RemoteSetting(0);
  if (remote.broker_url.empty()) return remote;
  remote.join = RemoteSetting(1);
  remote.code = qv::ReadGameCode(RemoteSetting(2)).value_or("");
  return remote;
}

}  // namespace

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
    qv::RunProgram(platform, false, 0, RemoteFromPage());
  } catch (const qv::ProgramStop&) {
    // QUIT, or a fatal start-up message.
  }
  backend.ProgramEnded();
  return 0;
}
