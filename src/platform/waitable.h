#pragma once
// Something besides the window that the program waits on: a descriptor to watch and a deadline,
// and a call that does what they ask. The connection to a broker is one. The program stays one
// thread: a backend that sleeps watches the descriptor beside its own events, and services it when
// it is ready or its deadline has come.

#include <cstdint>
#include <functional>

namespace qv {

class Waitable {
 public:
  virtual ~Waitable() = default;
  // The descriptor to watch for reading, -1 while there is none, and whether to watch it for
  // writing as well.
  virtual int Descriptor() const = 0;
  virtual bool WantsWrite() const = 0;
  // The time on the caller's clock by which Service() is due even if the descriptor stays quiet;
  // -1 for none.
  virtual std::int64_t DeadlineMs() const = 0;
  // Reads and writes what the descriptor allows and does what is due by `now_ms`.
  virtual void Service(std::int64_t now_ms) = 0;
};

// Waits at most `timeout_ms` (0: only looks) until the waitable's descriptor is ready, its
// deadline comes or `other_fd` (-1: none) is readable, and services the waitable when it is ready
// or due. `clock` is the caller's clock, on which the deadline lies. A signal ends the wait early,
// as it ends a sleep.
struct WaitResult {
  bool serviced = false;     // the waitable was ready or due, and was serviced
  bool other_ready = false;  // `other_fd` is readable
};
WaitResult WaitOnWaitable(Waitable& waitable, int other_fd, std::int64_t timeout_ms,
                          const std::function<std::int64_t()>& clock);

}  // namespace qv
