#pragma once
// The window's connection to the X server, watched so that losing it ends the program as closing
// the window does.
//
// Xlib ends the process by itself when the connection to the X server breaks, wherever the
// program is, and the settings that closing the window keeps would be lost with it. With an I/O
// error handler and an exit handler of our own, both of which return, Xlib marks the connection
// dead and returns instead; every later call on it does nothing, and the backend reports a quit
// request.

struct SDL_Window;
struct _XDisplay;

namespace qv {

// Installs the handler when `window` is on X11 and Xlib can take one; false otherwise.
bool WatchX11Connection(SDL_Window* window);
// True once the connection of a watched window broke.
bool X11ConnectionLost();

// Where the display is X, keeps the server's complaint about an event sent to a window that has
// gone from ending the process (see OnError); called before SDL starts.
void ForgiveSendsToGoneWindows();

// The window's connection to the X server as a descriptor to sleep on beside another (the
// connection to a broker): SDL's own wait for events watches that connection alone.
class X11Wakeup {
 public:
  // Nothing to watch (Descriptor() is -1) when the window is not on X11.
  explicit X11Wakeup(SDL_Window* window);
  int Descriptor() const { return descriptor_; }
  // True when events have already been read from the server into Xlib's queue, where no sleep on
  // the descriptor would see them. Sends what Xlib holds for the server first.
  bool EventsQueued() const;

 private:
  _XDisplay* display_ = nullptr;
  int descriptor_ = -1;
  int (*events_queued_)(_XDisplay*, int) = nullptr;
};

}  // namespace qv
