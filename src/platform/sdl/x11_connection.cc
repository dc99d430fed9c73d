#include "platform/sdl/x11_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>

namespace qv {
namespace {

std::atomic<bool> connection_lost{false};

// Xlib's own handler ends the process; this one returns, and Xlib goes on to the exit handler.
int OnIoError(Display* /*display*/) {
  connection_lost = true;
  return 0;
}

void OnConnectionLost(Display* /*display*/, void* /*data*/) { connection_lost = true; }

XErrorHandler error_handler_before = nullptr;

// SDL wakes its own wait for events by sending the window an event over a second connection of
// its own. The server takes requests from its two connections in no set order, so a wake-up sent
// just before the window is destroyed may reach it after, when the program ends; the error comes
// back as SDL closes that connection, and Xlib's default handler would end the process with
// status 1 for an event nobody was left to receive. Every other error goes where it went before.
int OnError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return error_handler_before ? error_handler_before(display, error) : 0;
}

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

X11Wakeup::X11Wakeup(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!xlib) return;
  using ConnectionNumber = int (*)(Display*);
  auto connection_number = reinterpret_cast<ConnectionNumber>(dlsym(xlib, "XConnectionNumber"));
  events_queued_ = reinterpret_cast<int (*)(Display*, int)>(dlsym(xlib, "XEventsQueued"));
  if (connection_number && events_queued_) {
    display_ = info.info.x11.display;
    descriptor_ = connection_number(display_);
  }
  dlclose(xlib);  // SDL keeps Xlib loaded for as long as the window lives
}

bool X11Wakeup::EventsQueued() const {
  return display_ && !connection_lost && events_queued_(display_, QueuedAfterFlush) > 0;
}

void ForgiveSendsToGoneWindows() {
  static bool installed = false;
  const char* display = std::getenv("DISPLAY");
  if (installed || !display || !*display) return;
  // Before SDL starts, so that SDL takes this handler for the one it puts back before it closes
  // its connections. Xlib is loaded for it and stays loaded (SDL's own loading finds the same
  // copy), or the handler would go with it.
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY);
  if (!xlib) return;
  using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
  auto set_error_handler = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler"));
  if (!set_error_handler) return;
  error_handler_before = set_error_handler(&OnError);
  installed = true;
}

}  // namespace qv
