#include "platform/sdl/x11_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>

namespace qv {
namespace {

std::atomic<bool> connection_lost{false};

// Xlib's own handler ends the process; this one returns, and Xlib goes on to the exit handler.
int OnIoError(Display* /*display*/) {
  connection_lost = true;
  return 0;
}

void OnConnectionLost(Display* /*display*/, void* /*data*/) { connection_lost = true; }

}  // namespace

bool WatchX11Connection(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  // Looked up in the Xlib that SDL has loaded, however it loaded it: the exit handler is newer
  // than some Xlibs, and the game has no reason of its own to link Xlib.
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!xlib) return false;
  using SetIoHandler = XIOErrorHandler (*)(XIOErrorHandler);
  using SetExitHandler = void (*)(Display*, XIOErrorExitHandler, void*);
  auto set_io_handler = reinterpret_cast<SetIoHandler>(dlsym(xlib, "XSetIOErrorHandler"));
  auto set_exit_handler = reinterpret_cast<SetExitHandler>(dlsym(xlib, "XSetIOErrorExitHandler"));
  bool watched = set_io_handler && set_exit_handler;
  if (watched) {
    set_io_handler(&OnIoError);
    set_exit_handler(info.info.x11.display, &OnConnectionLost, nullptr);
  }
  dlclose(xlib);  // only the reference that RTLD_NOLOAD took: SDL keeps Xlib loaded
  return watched;
}

bool X11ConnectionLost() { return connection_lost; }

}  // namespace qv
