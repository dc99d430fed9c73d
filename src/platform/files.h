#pragma once
// Files by name, in the three ways the game uses them: random access (16-bit words at byte
// positions: the color defaults; fixed-length records: the settings record), text output (the
// saved game, board setup files) and text input (board setup files); and the listing of the
// names that match a pattern such as "*.QBS".
//
// Every failing operation raises exactly one code on the ErrorReporter and then counts as done
// without effect: a read gives zeros, a write writes nothing, an open leaves the file closed,
// and the program goes on. Nothing here throws. The ErrorReporter must outlive the files that
// use it: a destructor closes its file and may still have to report.
//
// Writing never destroys what a file held before the writing is complete: the bytes go to a
// temporary file beside it, which takes the file's place (by a rename, after fsync) when the
// file is closed with every byte written. A save that fails leaves the old file as it was, and
// after the first failure the rest of that save is dropped without a further report: the user
// hears of it once. A name that is a symbolic link keeps its link (the file it points to is
// replaced); a character device such as /dev/null, also through a link, is written in place;
// and where the directory may not be added to but the file may be written, the file is written
// in place as well.
//
// A random-access file that is written ends with the last byte written: the bytes before it
// that were not written keep what the file held, and nothing after it is kept, so that a save
// of a format of N bytes leaves N bytes whatever size the old file had.
//
// Codes, besides those of FileErrorCode:
//   64  an operation on a file that is not open (a failed open included); Close() of a file
//       that is not open is silent, because callers close after a failed open as a matter of
//       course;
//   52  an empty name or one with a NUL byte in it;
//   5   a byte position or unit number below 1, a unit length outside 1..32767, or more data
//       than one unit holds;
//   75  a directory, or any other object that is neither a regular file nor (for writing) a
//       character device such as /dev/null;
//   76  an open whose name has a directory part that does not exist;
//   13  a text field that is not a number; 6 a number too large (or, for ReadInteger, outside
//       16 bits); 62 reading past the end of a text file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

struct stat;

namespace qv {

// The code for the errno of a failing file call: ENOENT 53, ENOTDIR 76, EACCES/EPERM/EROFS 70,
// ENOSPC/EDQUOT/EFBIG 61, EIO 57, EISDIR 75, ENAMETOOLONG 52, ... and 57 for anything unknown.
int FileErrorCode(int errno_value);

// DOS-style wildcard match: `*` any run of characters (dots included), `?` exactly one;
// letters match regardless of case, since on Linux "board.qbs" is as much a board file as
// "BOARD.QBS".
bool MatchesPattern(std::string_view name, std::string_view pattern);

// The name of the file that `name` stands for as DOS took names, whatever the case of their
// letters: `name` itself when it exists, otherwise the first entry of its directory (in the
// order of ListFiles) that differs from it only in the case of ASCII letters; empty when there
// is neither.
std::string FindNameIgnoringCase(const std::string& name);

// When the file `name` (through a link) was last written, in nanoseconds since the epoch, so
// that of two saves the newer can be told; nothing when there is no such file. Raises nothing.
std::optional<std::int64_t> ModificationTime(const std::string& name);

// `name` with the ASCII letters of its last part in upper case, as DOS wrote the names of new
// files ("boards/mine.qbs" -> "boards/MINE.QBS").
std::string UpperCaseName(const std::string& name);

// The names of the regular files that match `name_pattern`, sorted without regard to case. The
// pattern may have a directory part ("saves/*.QBS"); the names come back without it. No match
// is an empty list, not an error; a missing directory raises 76.
std::vector<std::string> ListFiles(const std::string& name_pattern, ErrorReporter& errors);

// `names` laid out in columns across rows of `width` characters, as a wide directory listing
// shows them: every column as wide as the longest name plus two blanks.
std::vector<std::string> ListingRows(const std::vector<std::string>& names, int width = 80);

// The bytes of the text file `name`, read whole, for a reader that takes the text apart on its
// own. At most `limit` + 1 bytes are read, so that the caller sees a file too long for it and
// can refuse it without holding more of it. An open or read failure raises one code and gives
// nothing.
std::optional<std::string> ReadTextFile(const std::string& name, std::size_t limit,
                                        ErrorReporter& errors);

// The temporary file that a file being written goes to until Commit() puts it in the file's
// place. A random-access file makes it at its first write, and reads and writes it; a text
// output makes it empty.
//
// Its name is the file's own with a dot before it and ".~PID-XXXXXX" after it (the writer's
// process id, six hex digits), and the writer holds a lock on it (flock) from its making to its
// rename or removal. One whose lock can be taken was left by a writer that is gone, a save
// killed part way: each Create removes those of the same file, and never one that another
// running instance still holds.
class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement() { Abandon(); }
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // An empty temporary file beside `target`, with the mode of `old` (the target's status) or,
  // for a new file, the mode a new file gets. False with errno set when it cannot be made.
  bool Create(const std::string& target, const struct stat* old);
  // The same for a file rewritten in part: `source`, an open descriptor of the target, gives
  // the mode, and the old bytes below each write as Write() reaches them. Nothing above the
  // last byte written is copied, so a huge old file costs neither time nor room.
  bool Begin(int source, const std::string& target);
  bool Active() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Writes all of `size` bytes at `offset`, or returns false with errno set.
  bool Write(const std::uint8_t* data, std::size_t size, std::int64_t offset);
  // Reads `size` bytes at `offset`: below the end of the writes what the temporary file holds,
  // above it the old file's bytes; bytes that neither holds are left as they are. -1 with errno
  // set when a read fails.
  std::int64_t Read(std::uint8_t* data, std::size_t size, std::int64_t offset);
  // Its bytes to disk, then the rename over the target. 0, or the errno of the step that
  // failed, when the temporary file is removed and the target left as it was (a close that
  // fails after the rename is told as well, though the target has been replaced).
  int Commit();
  // Removes the temporary file; the target stays as it was.
  void Abandon();

 private:
  bool CopyOldBytes(std::int64_t end);

  int fd_ = -1;
  int source_ = -1;                 // the target as it was, for Begin()'s partial rewrites
  std::int64_t rewritten_end_ = 0;  // the bytes below this are the temporary file's own
  std::string temp_name_;
  std::string target_name_;
};

// A file of fixed-length units numbered from 1: bytes for the color defaults (a unit length of
// 1, with 16-bit little-endian words at byte positions), records for the settings record.
// Opening creates a missing file empty; a file that may only be read is still opened, and writes
// to it raise 70. Bytes the file does not hold read as 0: a unit past the end reads as zeros, a
// partial last one is padded with zeros.
class RandomAccessFile {
 public:
  explicit RandomAccessFile(ErrorReporter& errors) : errors_(errors) {}
  ~RandomAccessFile() { Close(); }
  RandomAccessFile(const RandomAccessFile&) = delete;
  RandomAccessFile& operator=(const RandomAccessFile&) = delete;

  // Closes a file already open first. The unit length is kept even when the open fails, so that
  // a caller who reads anyway (as start-up does) still gets a whole record of zeros to take
  // apart.
  bool Open(const std::string& name, int unit_length = 1);
  bool IsOpen() const { return fd_ >= 0; }
  int UnitLength() const { return unit_length_; }
  // Always UnitLength() bytes; all zero when the read fails.
  std::vector<std::uint8_t> Read(int unit_number);
  // Data shorter than a unit is padded with zeros. Written to the file when it is closed.
  void Write(int unit_number, std::span<const std::uint8_t> data);
  // The word at 1-based byte `position`, whatever the unit length.
  std::int16_t ReadWord(std::int64_t position);
  // Written to the file when it is closed.
  void WriteWord(std::int64_t position, std::int16_t value);
  void Close();

 private:
  // The checks of every read and write: the file is open (64) and the place is in range (5).
  bool Usable(bool in_range);
  std::int64_t UnitOffset(int unit_number) const {
    return static_cast<std::int64_t>(unit_number - 1) * unit_length_;
  }
  // `size` bytes at byte `offset`; false when the read failed, which has been reported.
  bool ReadBytes(std::uint8_t* data, std::size_t size, std::int64_t offset);
  // After the first failure of a save the rest of it is dropped without a further report.
  void WriteBytes(const std::uint8_t* data, std::size_t size, std::int64_t offset);
  // To the temporary file, made at the first write; or to the file itself when it is a device,
  // or when its directory may not be added to (as it was always written), with written_end_
  // kept as the end of those writes. False with errno set when the write, or the making of the
  // temporary file, fails.
  bool WriteThrough(const std::uint8_t* data, std::size_t size, std::int64_t offset);

  ErrorReporter& errors_;
  int fd_ = -1;
  bool writable_ = false;
  bool failed_ = false;
  bool in_place_ = false;
  std::int64_t written_end_ = 0;  // of the writes in place, where the file is cut at Close()
  int unit_length_ = 0;           // set by Open()
  std::string target_name_;
  FileReplacement replacement_;
};

// A text file written from the start. Every call is written through at once (to the temporary
// file), so that a full disk is reported at the value that did not fit; the file takes the old
// one's place when it is closed.
class TextOutput {
 public:
  explicit TextOutput(ErrorReporter& errors) : errors_(errors) {}
  ~TextOutput() { Close(); }
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  // Starts a new file, which replaces an existing one at Close(). Closes a file already open
  // first.
  bool Open(const std::string& name);
  bool IsOpen() const { return fd_ >= 0 || replacement_.Active(); }
  void Print(std::string_view text);
  // As a number is printed on the screen: a blank or "-", the digits, one blank (5 -> " 5 ").
  void PrintNumber(int value);
  // Carriage return and line feed.
  void EndLine();
  void Close();

 private:
  void Put(std::string_view bytes);

  ErrorReporter& errors_;
  int fd_ = -1;  // a file written in place
  bool failed_ = false;
  FileReplacement replacement_;
};

// Numbers read from a text file one field at a time. Fields are separated by any run of blanks,
// tabs, commas and line ends (CR LF, LF or CR); a Ctrl-Z byte ends the text as it did on DOS.
// A field is a number when it is an optional sign, digits with an optional decimal fraction,
// and an optional exponent (E or D); anything else raises 13 and reads as 0, and the field is
// passed over so that the next read goes on after it.
class TextInput {
 public:
  explicit TextInput(ErrorReporter& errors) : errors_(errors) {}
  ~TextInput() { Close(); }
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;

  // A missing file raises 53 (76 when its directory is missing). Closes a file already open.
  bool Open(const std::string& name);
  bool IsOpen() const { return fd_ >= 0; }
  // The next number; 0 after raising 62 when no field is left.
  double ReadNumber();
  // The next number rounded to a 16-bit integer (halves to even); 6 when it does not fit.
  std::int16_t ReadInteger();
  // True when no field is left (only separators remain). True for a file that is not open, so
  // that a reading loop ends.
  bool AtEnd();
  void Close();

 private:
  bool ReadValue(double* value);
  int Peek();
  void SkipSeparators();

  ErrorReporter& errors_;
  int fd_ = -1;
  bool at_end_ = false;
  bool read_failed_ = false;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::array<char, 4096> buffer_{};
};

}  // namespace qv
