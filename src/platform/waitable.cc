/*
 * Sleeps in a single poll() over up to two descriptors, shortened by the waitable's deadline, then
 * services the waitable before returning.
 */
#include "platform/waitable.h"

#include <poll.h>

#include <algorithm>

namespace qv {

WaitResult WaitOnWaitable(Waitable& waitable, int other_fd, std::int64_t timeout_ms,
                          const std::function<std::int64_t()>& clock) {
  pollfd fds[2] = {};
  nfds_t count = 0;
  const int fd = waitable.Descriptor();
  if (fd >= 0) {
    fds[count++] = {fd, static_cast<short>(POLLIN | (waitable.WantsWrite() ? POLLOUT : 0)), 0};
  }
  // Slot of `other_fd`: 1 behind the waitable's descriptor, 0 when that has none.
  const nfds_t other = count;
  if (other_fd >= 0) fds[count++] = {other_fd, POLLIN, 0};
  const std::int64_t deadline = waitable.DeadlineMs();
  const std::int64_t now_ms = clock();
  std::int64_t wait = std::max<std::int64_t>(timeout_ms, 0);
  // With timeout 100, now 500 and deadline 530 this waits 30; a past deadline gives 0.
  if (deadline >= 0) wait = std::clamp<std::int64_t>(deadline - now_ms, 0, wait);
  const int ready = poll(fds, count, static_cast<int>(wait));
  const std::int64_t after = clock();
  const bool due = deadline >= 0 && after >= deadline;
  WaitResult result;
  // Errors and hang-ups count too, since poll reports them unasked.
  result.serviced = (ready > 0 && fd >= 0 && fds[0].revents != 0) || due;
  if (result.serviced) waitable.Service(after);
  result.other_ready = ready > 0 && other_fd >= 0 && fds[other].revents != 0;
  return result;
}

}  // namespace qv
