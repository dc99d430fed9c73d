#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace qv {
namespace {

constexpr int kMaxUnitLength = 32767;
constexpr int kCtrlZ = 0x1A;
// A number field longer than this is not a number anyone wrote; it is kept from growing
// without bound when a file of something else is read.
constexpr std::size_t kMaxFieldLength = 80;

bool ValidName(const std::string& name) {
  return !name.empty() && name.find('\0') == std::string::npos;
}

std::string DirectoryPart(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string BaseName(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The directory part with its slash ("saves/" for "saves/A.QBS"), empty for a bare name.
std::string DirectoryPrefix(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// The name that `name` leads to through symbolic links, so that a save replaces the file a link
// points to and the link stays. A name that does not exist stands for itself; so does a loop of
// links, which the open then reports.
std::string FollowLinks(std::string name) {
  constexpr int kMaxLinks = 40;  // as many as the kernel follows
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    std::string target(256, '\0');
    for (;;) {
      const ssize_t n = ::readlink(name.c_str(), target.data(), target.size());
      if (n < 0) return name;
      if (static_cast<std::size_t>(n) < target.size()) {
        target.resize(static_cast<std::size_t>(n));
        break;
      }
      target.resize(target.size() * 2);
    }
    if (target.empty()) return name;
    name = target[0] == '/' ? target : DirectoryPrefix(name) + target;
  }
  return name;
}

// Writes all of `size` bytes at the descriptor's position, or returns false with errno set.
bool WriteAll(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// ENOENT alone cannot tell a missing file from a missing directory on its path. A creating open
// fails with it only when a directory is missing; a reading open looks at the directory part.
int OpenErrorCode(int errno_value, const std::string& name, bool creating) {
  if (errno_value == ENOENT && (creating || !IsDirectory(DirectoryPart(name)))) {
    return kPathNotFound;
  }
  return FileErrorCode(errno_value);
}

bool MayNotWrite(int errno_value) {
  return errno_value == EACCES || errno_value == EPERM || errno_value == EROFS;
}

enum class Access { kRead, kReadWrite, kWrite };

struct Opened {
  int fd = -1;
  bool writable = false;
  bool device = false;  // a character device, written in place
};

// Opens `name` for `access`, or raises one code and gives fd -1. O_NONBLOCK keeps the open of a
// FIFO from waiting for a partner forever; the type check then turns it away.
Opened OpenByName(const std::string& name, Access access, ErrorReporter& errors) {
  if (!ValidName(name)) {
    errors.RaiseForFile(kBadFileName, name);
    return {};
  }
  const int common = O_NONBLOCK | O_CLOEXEC;
  Opened opened;
  int fd = -1;
  switch (access) {
    case Access::kRead:
      fd = ::open(name.c_str(), O_RDONLY | common);
      if (fd < 0) {
        errors.RaiseForFile(OpenErrorCode(errno, name, false), name);
        return {};
      }
      break;
    case Access::kWrite:
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | common, 0666);
      if (fd < 0) {
        errors.RaiseForFile(OpenErrorCode(errno, name, true), name);
        return {};
      }
      opened.writable = true;
      break;
    case Access::kReadWrite: {
      fd = ::open(name.c_str(), O_RDWR | O_CREAT | common, 0666);
      opened.writable = fd >= 0;
      // A settings file that may only be read still gives its settings; writing it then
      // raises 70 at the write.
      if (fd < 0 && MayNotWrite(errno)) {
        const int first_error = errno;
        fd = ::open(name.c_str(), O_RDONLY | common);
        if (fd < 0) errno = first_error;
      }
      if (fd < 0) {
        errors.RaiseForFile(OpenErrorCode(errno, name, true), name);
        return {};
      }
      break;
    }
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int code = FileErrorCode(errno);
    ::close(fd);
    errors.RaiseForFile(code, name);
    return {};
  }
  opened.device = S_ISCHR(st.st_mode);
  if (!S_ISREG(st.st_mode) && !(access != Access::kRead && opened.device)) {
    ::close(fd);
    errors.RaiseForFile(kPathFileAccessError, name);
    return {};
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  opened.fd = fd;
  return opened;
}

// Closes `*fd` and sets it to -1. Returns the errno of a failing close, 0 otherwise. EINTR is
// no failure: Linux has released the descriptor anyway.
int CloseDescriptor(int* fd) {
  if (*fd < 0) return 0;
  const int result = ::close(*fd);
  *fd = -1;
  return result != 0 && errno != EINTR ? errno : 0;
}

// Reads up to `size` bytes at `offset`; returns the count read (short at the end of the file),
// or -1 with errno set.
std::int64_t ReadAt(int fd, std::uint8_t* data, std::size_t size, std::int64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

// Writes all of `size` bytes at `offset`, or returns false with errno set.
bool WriteAt(int fd, const std::uint8_t* data, std::size_t size, std::int64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  const auto lower_less = [](char x, char y) {
    return static_cast<unsigned char>(LowerAscii(x)) < static_cast<unsigned char>(LowerAscii(y));
  };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), lower_less)) {
    return true;
  }
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), lower_less)) {
    return false;
  }
  return a < b;  // names that differ only in case keep one fixed order
}

bool IsSeparator(int c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

enum class Parse { kNumber, kNotANumber, kTooLarge };

// A decimal number that fills `text`, in the C locale's form.
std::errc ReadDecimal(const std::string& text, double* value) {
#if defined(__cpp_lib_to_chars)
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error != std::errc() || end == text.data() + text.size() ? error
                                                                  : std::errc::invalid_argument;
#else
  // The browser build's library has from_chars for integers only; its only locale is "C", so
  // strtod reads the same decimal point there.
  char* end = nullptr;
  errno = 0;
  *value = std::strtod(text.c_str(), &end);
  if (errno == ERANGE) return std::errc::result_out_of_range;
  return end == text.c_str() + text.size() ? std::errc() : std::errc::invalid_argument;
#endif
}

// Checks the form of a number field and converts it, whatever the locale's decimal point.
Parse ParseNumber(std::string_view field, double* value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  std::string digits;
  std::string fraction;
  while (i < field.size() && IsDigit(field[i])) digits += field[i++];
  if (i < field.size() && field[i] == '.') {
    ++i;
    while (i < field.size() && IsDigit(field[i])) fraction += field[i++];
  }
  if (digits.empty() && fraction.empty()) return Parse::kNotANumber;
  std::string exponent;
  if (i < field.size() &&
      (field[i] == 'E' || field[i] == 'e' || field[i] == 'D' || field[i] == 'd')) {
    ++i;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) exponent += field[i++];
    while (i < field.size() && IsDigit(field[i])) exponent += field[i++];
    if (exponent.empty() || !IsDigit(exponent.back())) return Parse::kNotANumber;
  }
  if (i != field.size()) return Parse::kNotANumber;

  std::string text = (digits.empty() ? "0" : digits) + "." + (fraction.empty() ? "0" : fraction);
  if (!exponent.empty()) text += "e" + exponent;
  double magnitude = 0;
  const std::errc error = ReadDecimal(text, &magnitude);
  if (error == std::errc::result_out_of_range) {
    // Too small to tell from zero is zero; too large is an overflow.
    if (exponent.empty() || exponent[0] != '-') return Parse::kTooLarge;
    magnitude = 0;
  } else if (error != std::errc()) {
    return Parse::kNotANumber;
  }
  *value = negative ? -magnitude : magnitude;
  return Parse::kNumber;
}

}  // namespace

int FileErrorCode(int errno_value) {
  switch (errno_value) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EAGAIN:  // a lock held by another program
      return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case ENAMETOOLONG:
    case EINVAL:  // file systems that refuse some characters in names say this
    case EILSEQ:
      return kBadFileName;
    case EIO:
      return kDeviceIoError;
    case EISDIR:
    case ELOOP:
    case EBUSY:
    case EMFILE:
    case ENFILE:
    case EOVERFLOW:
      return kPathFileAccessError;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kDiskNotReady;
    case EUCLEAN:
    case EBADMSG:
      return kDiskMediaError;
    case ENOMEM:
      return kOutOfMemory;
    default:
      return kDeviceIoError;
  }
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  // Greedy matching that returns to the last `*` on a mismatch: linear in practice, and never
  // the exponential recursion a pattern like "*a*a*a*b" would cost.
  std::size_t n = 0;
  std::size_t p = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<std::string> ListFiles(const std::string& name_pattern, ErrorReporter& errors) {
  const std::size_t slash = name_pattern.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : DirectoryPart(name_pattern);
  const std::string pattern =
      slash == std::string::npos ? name_pattern : name_pattern.substr(slash + 1);
  if (!ValidName(name_pattern) || pattern.empty()) {
    errors.Raise(kBadFileName);
    return {};
  }
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) {
    errors.RaiseForFile(errno == ENOENT ? kPathNotFound : FileErrorCode(errno), directory);
    return {};
  }
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) {
        const int code = FileErrorCode(errno);
        ::closedir(dir);
        errors.Raise(code);
        return {};
      }
      break;
    }
    if (!MatchesPattern(entry->d_name, pattern)) continue;
    struct stat st;
    // Following links: a link to a board file is a board file.
    if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)) {
      names.emplace_back(entry->d_name);
    }
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(), LessIgnoringCase);
  return names;
}

std::vector<std::string> ListingRows(const std::vector<std::string>& names, int width) {
  std::size_t longest = 0;
  for (const std::string& name : names) longest = std::max(longest, name.size());
  const std::size_t column = longest + 2;
  const std::size_t per_row =
      std::max<std::size_t>(1, static_cast<std::size_t>(std::max(width, 0)) / column);
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i % per_row == 0) rows.emplace_back();
    std::string& row = rows.back();
    row += names[i];
    // Pad between columns only, so that no row ends in blanks.
    if ((i + 1) % per_row != 0 && i + 1 < names.size()) {
      row.resize(row.size() + column - names[i].size(), ' ');
    }
  }
  return rows;
}

// ---------------------------------------------------------------------------------------------

std::string FindNameIgnoringCase(const std::string& name) {
  struct stat st;
  if (!ValidName(name)) return {};
  if (::lstat(name.c_str(), &st) == 0) return name;
  if (errno != ENOENT) return {};
  const std::string prefix = DirectoryPrefix(name);
  const std::string wanted = BaseName(name);
  DIR* dir = ::opendir(prefix.empty() ? "." : prefix.c_str());
  if (dir == nullptr) return {};
  const auto same = [](char a, char b) { return LowerAscii(a) == LowerAscii(b); };
  std::vector<std::string> matches;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view found = entry->d_name;
    if (std::equal(found.begin(), found.end(), wanted.begin(), wanted.end(), same)) {
      matches.emplace_back(found);
    }
  }
  ::closedir(dir);
  if (matches.empty()) return {};
  return prefix + *std::min_element(matches.begin(), matches.end(), LessIgnoringCase);
}

std::optional<std::int64_t> ModificationTime(const std::string& name) {
  struct stat st;
  if (!ValidName(name) || ::stat(name.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

std::string UpperCaseName(const std::string& name) {
  std::string upper = name;
  for (std::size_t i = DirectoryPrefix(name).size(); i < upper.size(); ++i) {
    if (upper[i] >= 'a' && upper[i] <= 'z') upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
  }
  return upper;
}

// ---------------------------------------------------------------------------------------------

std::optional<std::string> ReadTextFile(const std::string& name, std::size_t limit,
                                        ErrorReporter& errors) {
  Opened opened = OpenByName(name, Access::kRead, errors);
  if (opened.fd < 0) return std::nullopt;
  std::string text;
  std::array<char, 4096> buffer;
  while (text.size() <= limit) {
    const ssize_t n = ::read(opened.fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int code = FileErrorCode(errno);
      CloseDescriptor(&opened.fd);
      errors.Raise(code);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer.data(), std::min(static_cast<std::size_t>(n), limit + 1 - text.size()));
  }
  CloseDescriptor(&opened.fd);
  return text;
}

namespace {

// The temporary files of a target are named "." + its name (cut to leave room within the
// longest name a directory takes) + ".~" + the writer's pid + "-" + six hex digits. The dot
// hides them, and their ending keeps them out of a listing of "*.QBS".
constexpr std::size_t kNameRoom = 200;
constexpr std::size_t kTempHexDigits = 6;

std::string TemporaryPrefix(const std::string& target) {
  return "." + BaseName(target).substr(0, kNameRoom) + ".~";
}

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }

// Whether `entry` is a name that TemporaryPrefix(target) + a pid and a suffix make: nothing of
// another shape, such as a user's own hidden file, is ever taken for one.
bool IsTemporaryName(std::string_view entry, std::string_view prefix) {
  if (entry.size() <= prefix.size() || entry.substr(0, prefix.size()) != prefix) return false;
  const std::string_view rest = entry.substr(prefix.size());
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 10) return false;
  if (!std::all_of(rest.begin(), rest.begin() + dash, IsDigit)) return false;
  const std::string_view suffix = rest.substr(dash + 1);
  return suffix.size() == kTempHexDigits && std::all_of(suffix.begin(), suffix.end(), IsHexDigit);
}

// Whether `name` in `dir` is still the file open at `fd`: an unlink or a rename may have taken
// the name away since it was opened.
bool StillNamed(int dir, const char* name, int fd) {
  struct stat by_fd;
  struct stat by_name;
  return ::fstat(fd, &by_fd) == 0 && by_fd.st_nlink > 0 &&
         ::fstatat(dir, name, &by_name, AT_SYMLINK_NOFOLLOW) == 0 &&
         by_name.st_dev == by_fd.st_dev && by_name.st_ino == by_fd.st_ino;
}

// Removes the temporary files of `target` that no writer holds locked, which saves killed part
// way have left; `own` (a bare name) is the caller's. Each is removed only while it is locked
// here and its name is still the file locked. A writer locks its file only after making it, so
// one that loses its new file in that moment finds it unnamed and makes another; a file whose
// lock cannot be taken, or a file system without locks, keeps its temporary files.
void RemoveStaleTemporaries(const std::string& target, const std::string& own) {
  const std::string prefix = TemporaryPrefix(target);
  const std::string directory = DirectoryPrefix(target);
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return;
  const int dir_fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTemporaryName(entry->d_name, prefix) || own == entry->d_name) continue;
    // Some network file systems lock only what is open for writing.
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::openat(dir_fd, entry->d_name, O_RDWR | flags);
    if (fd < 0 && MayNotWrite(errno)) fd = ::openat(dir_fd, entry->d_name, O_RDONLY | flags);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        StillNamed(dir_fd, entry->d_name, fd)) {
      ::unlinkat(dir_fd, entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace

bool FileReplacement::Create(const std::string& target, const struct stat* old) {
  Abandon();
  const std::string prefix = TemporaryPrefix(target);
  const std::string directory = DirectoryPrefix(target);
  const std::string pid = std::to_string(::getpid());
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const unsigned long mix = (static_cast<unsigned long>(now.tv_nsec) * 2654435761ul) ^ ++counter;
    char suffix[kTempHexDigits + 1];
    const unsigned long bits = mix & ((1ul << (4 * kTempHexDigits)) - 1);
    for (std::size_t i = 0; i < kTempHexDigits; ++i) {
      suffix[i] = "0123456789abcdef"[(bits >> (4 * (kTempHexDigits - 1 - i))) & 0xF];
    }
    suffix[kTempHexDigits] = '\0';
    const std::string base = prefix + pid + "-" + suffix;
    const std::string name = directory + base;
    // 0666 gives a new file the mode the umask leaves, as any new file gets.
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return false;
    // Taken at once: until it is held, another instance may take the new file for one that a
    // killed save left and remove it, and then it is made anew. A file system without locks
    // gives no lock, and its temporary files are then never taken for stale ones either.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      ::close(fd);
      continue;
    }
    if (!StillNamed(AT_FDCWD, name.c_str(), fd)) {
      ::close(fd);
      continue;
    }
    if (old != nullptr) {
      // The owner first, since a change of owner clears the set-id bits. Another owner's file
      // can be given back to its owner only by root; otherwise the new file stays ours.
      if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
      }
      ::fchmod(fd, old->st_mode & 07777);
    }
    fd_ = fd;
    source_ = -1;
    rewritten_end_ = 0;
    temp_name_ = name;
    target_name_ = target;
    RemoveStaleTemporaries(target, base);
    return true;
  }
  errno = EEXIST;
  return false;
}

bool FileReplacement::Begin(int source, const std::string& target) {
  struct stat st;
  if (::fstat(source, &st) != 0 || !Create(target, &st)) return false;
  source_ = source;
  return true;
}

// The old bytes from the end of those rewritten up to `end`, as far as the old file reaches.
bool FileReplacement::CopyOldBytes(std::int64_t end) {
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::min<std::int64_t>(end - rewritten_end_, 1 << 16)));
  while (rewritten_end_ < end) {
    const auto want =
        static_cast<std::size_t>(std::min<std::int64_t>(end - rewritten_end_, 1 << 16));
    const std::int64_t n = ReadAt(source_, buffer.data(), want, rewritten_end_);
    if (n < 0) return false;
    if (n == 0) break;  // past the old end the new file has a gap, which reads as zeros
    if (!WriteAt(fd_, buffer.data(), static_cast<std::size_t>(n), rewritten_end_)) return false;
    rewritten_end_ += n;
  }
  rewritten_end_ = end;
  return true;
}

bool FileReplacement::Write(const std::uint8_t* data, std::size_t size, std::int64_t offset) {
  if (source_ >= 0 && offset > rewritten_end_ && !CopyOldBytes(offset)) return false;
  if (!WriteAt(fd_, data, size, offset)) return false;
  rewritten_end_ = std::max(rewritten_end_, offset + static_cast<std::int64_t>(size));
  return true;
}

std::int64_t FileReplacement::Read(std::uint8_t* data, std::size_t size, std::int64_t offset) {
  const auto own = static_cast<std::size_t>(
      std::clamp<std::int64_t>(rewritten_end_ - offset, 0, static_cast<std::int64_t>(size)));
  const std::int64_t n = ReadAt(fd_, data, own, offset);
  if (n < 0 || own == size || source_ < 0) return n;
  const std::int64_t rest = ReadAt(source_, data + own, size - own, offset + own);
  return rest < 0 ? -1 : static_cast<std::int64_t>(own) + rest;
}

int FileReplacement::Commit() {
  if (fd_ < 0) return 0;
  int error = ::fsync(fd_) != 0 ? errno : 0;
  // Renamed while it is still locked: once the lock is let go, another instance may take the
  // temporary file for one that a killed save left.
  if (error == 0 && ::rename(temp_name_.c_str(), target_name_.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temp_name_.c_str());
  if (const int close_error = CloseDescriptor(&fd_); error == 0) error = close_error;
  if (error == 0) {
    // The new directory entry to disk as well. The file has been replaced whatever this says,
    // so a failure here is no failure of the save.
    const std::string prefix = DirectoryPrefix(target_name_);
    const int dir =
        ::open(prefix.empty() ? "." : prefix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  source_ = -1;
  temp_name_.clear();
  target_name_.clear();
  return error;
}

void FileReplacement::Abandon() {
  if (fd_ < 0) return;
  ::unlink(temp_name_.c_str());  // before the lock goes with the descriptor
  CloseDescriptor(&fd_);
  source_ = -1;
  temp_name_.clear();
  target_name_.clear();
}

// ---------------------------------------------------------------------------------------------

namespace {

// Closes a random-access file, putting the temporary file of its writes in its place, or cutting
// a regular file written in place after `written_end` (none when 0) as the temporary file would
// have ended. Returns the errno of the first step that failed, 0 when all went well.
int CloseWritten(int* fd, std::int64_t written_end, FileReplacement& replacement) {
  int error = replacement.Commit();
  struct stat st;
  if (error == 0 && *fd >= 0 && written_end > 0 && ::fstat(*fd, &st) == 0 && S_ISREG(st.st_mode) &&
      st.st_size > written_end && ::ftruncate(*fd, static_cast<off_t>(written_end)) != 0) {
    error = errno;
  }
  const int close_error = CloseDescriptor(fd);
  return error != 0 ? error : close_error;
}

// A word's two bytes from a 1-based byte position, with room for both in a file offset.
bool WordPositionInRange(std::int64_t position) {
  return position >= 1 && position <= std::numeric_limits<std::int64_t>::max() - 2;
}

}  // namespace

bool RandomAccessFile::Open(const std::string& name, int unit_length) {
  Close();
  if (unit_length < 1 || unit_length > kMaxUnitLength) {
    errors_.Raise(kIllegalFunctionCall);
    return false;
  }
  unit_length_ = unit_length;
  const Opened opened = OpenByName(name, Access::kReadWrite, errors_);
  fd_ = opened.fd;
  writable_ = opened.writable;
  in_place_ = opened.device;
  if (IsOpen()) target_name_ = FollowLinks(name);
  return IsOpen();
}

bool RandomAccessFile::Usable(bool in_range) {
  if (!IsOpen()) {
    errors_.Raise(kBadFileNameOrNumber);
    return false;
  }
  if (!in_range) {
    errors_.Raise(kIllegalFunctionCall);
    return false;
  }
  return true;
}

bool RandomAccessFile::ReadBytes(std::uint8_t* data, std::size_t size, std::int64_t offset) {
  // What has been written so far is read back from the temporary file.
  const std::int64_t read = replacement_.Active() ? replacement_.Read(data, size, offset)
                                                  : ReadAt(fd_, data, size, offset);
  if (read >= 0) return true;
  errors_.Raise(FileErrorCode(errno));
  return false;
}

bool RandomAccessFile::WriteThrough(const std::uint8_t* data, std::size_t size,
                                    std::int64_t offset) {
  if (!replacement_.Active() && !in_place_) {
    if (!replacement_.Begin(fd_, target_name_)) {
      if (!MayNotWrite(errno)) return false;
      in_place_ = true;
    }
  }
  if (replacement_.Active()) return replacement_.Write(data, size, offset);
  if (!WriteAt(fd_, data, size, offset)) return false;
  written_end_ = std::max(written_end_, offset + static_cast<std::int64_t>(size));
  return true;
}

void RandomAccessFile::WriteBytes(const std::uint8_t* data, std::size_t size, std::int64_t offset) {
  if (failed_) return;
  failed_ = true;  // until this write has gone through
  if (!writable_) {
    errors_.Raise(kPermissionDenied);
    return;
  }
  if (!WriteThrough(data, size, offset)) {
    const int code = FileErrorCode(errno);
    replacement_.Abandon();
    errors_.Raise(code);
    return;
  }
  failed_ = false;
}

std::vector<std::uint8_t> RandomAccessFile::Read(int unit_number) {
  std::vector<std::uint8_t> unit(static_cast<std::size_t>(unit_length_), 0);
  if (!Usable(unit_number >= 1)) return unit;
  if (!ReadBytes(unit.data(), unit.size(), UnitOffset(unit_number))) {
    std::fill(unit.begin(), unit.end(), 0);
  }
  return unit;
}

void RandomAccessFile::Write(int unit_number, std::span<const std::uint8_t> data) {
  if (!Usable(unit_number >= 1 && data.size() <= static_cast<std::size_t>(unit_length_))) return;
  std::vector<std::uint8_t> unit(static_cast<std::size_t>(unit_length_), 0);
  std::copy(data.begin(), data.end(), unit.begin());
  WriteBytes(unit.data(), unit.size(), UnitOffset(unit_number));
}

std::int16_t RandomAccessFile::ReadWord(std::int64_t position) {
  if (!Usable(WordPositionInRange(position))) return 0;
  std::uint8_t bytes[2] = {0, 0};
  if (!ReadBytes(bytes, 2, position - 1)) return 0;
  return static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
}

void RandomAccessFile::WriteWord(std::int64_t position, std::int16_t value) {
  if (!Usable(WordPositionInRange(position))) return;
  const auto word = static_cast<std::uint16_t>(value);
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(word & 0xFF),
                                 static_cast<std::uint8_t>(word >> 8)};
  WriteBytes(bytes, 2, position - 1);
}

void RandomAccessFile::Close() {
  const bool failed = failed_;
  const int error = CloseWritten(&fd_, failed ? 0 : written_end_, replacement_);
  failed_ = in_place_ = false;
  written_end_ = 0;
  if (error != 0 && !failed) errors_.Raise(FileErrorCode(error));
}

// ---------------------------------------------------------------------------------------------

bool TextOutput::Open(const std::string& name) {
  Close();
  if (!ValidName(name)) {
    errors_.RaiseForFile(kBadFileName, name);
    return false;
  }
  const std::string target = FollowLinks(name);
  // The file there is opened, not emptied, to learn what it is and whether it may be written:
  // a file that may not be written is refused as it always was, although a rename could
  // replace it.
  struct stat st;
  const int existing = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (existing < 0 && errno != ENOENT) {
    errors_.RaiseForFile(OpenErrorCode(errno, target, true), target);
    return false;
  }
  if (existing >= 0) {
    if (::fstat(existing, &st) != 0) {
      const int code = FileErrorCode(errno);
      ::close(existing);
      errors_.RaiseForFile(code, target);
      return false;
    }
    if (S_ISCHR(st.st_mode)) {  // a device takes the output as it comes
      const int flags = ::fcntl(existing, F_GETFL);
      if (flags >= 0) ::fcntl(existing, F_SETFL, flags & ~O_NONBLOCK);
      fd_ = existing;
      return true;
    }
    ::close(existing);
    if (!S_ISREG(st.st_mode)) {
      errors_.RaiseForFile(kPathFileAccessError, target);
      return false;
    }
  }
  if (replacement_.Create(target, existing >= 0 ? &st : nullptr)) return true;
  if (!MayNotWrite(errno)) {
    errors_.RaiseForFile(OpenErrorCode(errno, target, true), target);
    return false;
  }
  fd_ = OpenByName(target, Access::kWrite, errors_).fd;
  return IsOpen();
}

void TextOutput::Put(std::string_view bytes) {
  if (!IsOpen()) {
    errors_.Raise(kBadFileNameOrNumber);
    return;
  }
  if (failed_) return;
  const int fd = replacement_.Active() ? replacement_.fd() : fd_;
  if (!WriteAll(fd, bytes.data(), bytes.size())) {
    failed_ = true;
    errors_.Raise(FileErrorCode(errno));
  }
}

void TextOutput::Print(std::string_view text) { Put(text); }

void TextOutput::PrintNumber(int value) {
  char text[16] = {' '};
  // A negative number's own minus sign takes the place of the leading blank.
  char* const start = value < 0 ? text : text + 1;
  char* end = std::to_chars(start, text + sizeof(text) - 1, value).ptr;
  *end++ = ' ';
  Put(std::string_view(text, static_cast<std::size_t>(end - text)));
}

void TextOutput::EndLine() { Put("\r\n"); }

void TextOutput::Close() {
  if (failed_) replacement_.Abandon();
  // Some file systems (network ones, quotas) report a lost write only at the fsync or close.
  const int error = CloseWritten(&fd_, 0, replacement_);
  if (error != 0 && !failed_) errors_.Raise(FileErrorCode(error));
  failed_ = false;
}

// ---------------------------------------------------------------------------------------------

bool TextInput::Open(const std::string& name) {
  Close();
  fd_ = OpenByName(name, Access::kRead, errors_).fd;
  at_end_ = false;
  read_failed_ = false;
  begin_ = end_ = 0;
  return IsOpen();
}

// The next byte without taking it, or -1 at the end of the text. A read error is raised here
// and ends the text, so that the operation that met it reports it and nothing more.
int TextInput::Peek() {
  if (begin_ == end_ && !at_end_) {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        read_failed_ = true;
        errors_.Raise(FileErrorCode(errno));
      }
      if (n <= 0) {
        at_end_ = true;
      } else {
        begin_ = 0;
        end_ = static_cast<std::size_t>(n);
      }
      break;
    }
  }
  if (begin_ == end_) return -1;
  const int c = static_cast<unsigned char>(buffer_[begin_]);
  if (c == kCtrlZ) {
    at_end_ = true;
    begin_ = end_;
    return -1;
  }
  return c;
}

void TextInput::SkipSeparators() {
  while (IsSeparator(Peek())) ++begin_;
}

bool TextInput::ReadValue(double* value) {
  *value = 0;
  if (!IsOpen()) {
    errors_.Raise(kBadFileNameOrNumber);
    return false;
  }
  const bool failed_before = read_failed_;
  SkipSeparators();
  std::string field;
  bool too_long = false;
  for (int c = Peek(); c >= 0 && !IsSeparator(c); c = Peek()) {
    if (field.size() < kMaxFieldLength) {
      field += static_cast<char>(c);
    } else {
      too_long = true;
    }
    ++begin_;
  }
  // A read error met on the way has been raised already: it is this read's one report.
  if (read_failed_ && !failed_before) return false;
  if (field.empty()) {
    errors_.Raise(kInputPastEnd);
    return false;
  }
  switch (too_long ? Parse::kNotANumber : ParseNumber(field, value)) {
    case Parse::kNumber:
      return true;
    case Parse::kNotANumber:
      errors_.Raise(kTypeMismatch);
      break;
    case Parse::kTooLarge:
      errors_.Raise(kOverflow);
      break;
  }
  *value = 0;
  return false;
}

double TextInput::ReadNumber() {
  double value = 0;
  ReadValue(&value);
  return value;
}

std::int16_t TextInput::ReadInteger() {
  double value = 0;
  if (!ReadValue(&value)) return 0;
  const double rounded = std::nearbyint(value);  // the default rounding: halves to even
  if (rounded < -32768.0 || rounded > 32767.0) {
    errors_.Raise(kOverflow);
    return 0;
  }
  return static_cast<std::int16_t>(rounded);
}

bool TextInput::AtEnd() {
  if (!IsOpen()) {
    errors_.Raise(kBadFileNameOrNumber);
    return true;
  }
  SkipSeparators();
  return Peek() < 0;
}

void TextInput::Close() {
  if (const int error = CloseDescriptor(&fd_); error != 0) errors_.Raise(FileErrorCode(error));
  at_end_ = false;
  read_failed_ = false;
  begin_ = end_ = 0;
}

}  // namespace qv
