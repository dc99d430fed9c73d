/*
 * Works straight on system calls and reports failure through return values. Writing builds a
 * complete temporary before touching the real name; reading checks the kind and size before taking
 * bytes. No state is kept between calls.
 */
#include "platform/secrets.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace qv {

bool SystemRandomBytes(std::span<std::uint8_t> bytes) {
  // getentropy() is the system's random source in glibc and the browser's in emscripten; it
  // gives at most 256 bytes a call.
  constexpr std::size_t kMostAtOnce = 256;
  // 600 bytes are drawn as 256, 256 and 88.
  for (std::size_t done = 0; done < bytes.size();) {
    const std::size_t n = std::min(kMostAtOnce, bytes.size() - done);
    if (getentropy(bytes.data() + done, n) != 0) return false;
    done += n;
  }
  return true;
}

bool WritePrivateFile(const std::string& name, std::string_view text) {
  // Beside the target, so the rename stays within one file system.
  const std::string temporary = name + ".~" + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The mode passed to open() counts only for a new file; a leftover temporary would keep its old
  // one.
  bool ok = fchmod(fd, 0600) == 0;
  std::size_t done = 0;
  while (ok && done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename makes it the file.
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && std::rename(temporary.c_str(), name.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

std::optional<std::string> ReadSmallFile(const std::string& name, std::size_t limit) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer before its type could be checked.
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> text;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= limit) {
    // The spare byte exposes a file that grew after fstat(): with limit 10, an 11th byte ends the
    // loop with no text.
    std::string bytes(limit + 1, '\0');
    std::size_t done = 0;
    for (;;) {
      const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      if (n == 0) {
        bytes.resize(done);
        text = std::move(bytes);
        break;
      }
      done += static_cast<std::size_t>(n);
      if (done > limit) break;
    }
  }
  close(fd);
  return text;
}

void RemoveFileIfThere(const std::string& name) { unlink(name.c_str()); }

}  // namespace qv
