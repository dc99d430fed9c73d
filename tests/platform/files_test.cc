#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/read_all.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so it needs a string it may change.
    std::string dir_template = (fs::temp_directory_path() / "qv_files_XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir_template.data()), nullptr);
    dir_ = dir_template;
    errors_.SetHandler([this](int code) { codes_.push_back(code); });
  }
  void TearDown() override {
    std::error_code ignored;
    // A directory without write permission could not be emptied, so the owner's rights come back
    // first. Errors are ignored because cleaning up must not throw.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Hands over the codes and leaves the list empty, so each check sees only what was raised since
  // the one before.
  std::vector<int> TakeCodes() { return std::exchange(codes_, {}); }

  static void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  std::string dir_;
  ErrorReporter errors_;
  std::vector<int> codes_;
};

// The count includes the descriptor the iterator itself has open. That adds the same one to each
// count, so only comparisons between counts mean anything.
int OpenDescriptorCount() {
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

TEST(FileErrorCodeTest, MapsOperatingSystemErrors) {
  const std::vector<std::pair<int, int>> cases = {
      {ENOENT, 53}, {ENOTDIR, 76},      {EACCES, 70},    {EPERM, 70}, {EROFS, 70},
      {ENOSPC, 61}, {EDQUOT, 61},       {EFBIG, 61},     {EIO, 57},   {EISDIR, 75},
      {ENXIO, 71},  {ENAMETOOLONG, 52}, {ENOMEDIUM, 71}, {ENOMEM, 7}, {EXDEV, 57},
  };
  // ENOSPC, EDQUOT and EFBIG share one code, which lets a file size limit stand in for a full disk
  // further down.
  for (const auto& [errno_value, code] : cases) {
    EXPECT_EQ(FileErrorCode(errno_value), code) << "errno " << errno_value;
  }
}

// One way of opening a file, as a caller would do it with a fresh object.
struct OpenKind {
  const char* label;
  // Each entry opens through a temporary object, which is destroyed before the call returns, so
  // nothing is still open when the test looks at the file.
  std::function<bool(ErrorReporter&, const std::string&)> open;
};

const std::vector<OpenKind>& OpenKinds() {
  static const std::vector<OpenKind> kKinds = {
      {"binary",
       [](ErrorReporter& e, const std::string& n) { return RandomAccessFile(e).Open(n); }},
      {"record",
       [](ErrorReporter& e, const std::string& n) { return RandomAccessFile(e).Open(n, 24); }},
      {"text output", [](ErrorReporter& e, const std::string& n) { return TextOutput(e).Open(n); }},
      {"text input", [](ErrorReporter& e, const std::string& n) { return TextInput(e).Open(n); }},
  };
  return kKinds;
}

TEST_F(FilesTest, OpenFailuresRaiseOneCodeAndLeakNothing) {
  WriteBytes(Path("plain"), "x");
  fs::create_directory(Path("sub"));
  struct Case {
    std::string name;
    int code;
  };
  const std::vector<Case> cases = {
      {Path("nodir/QUORVINT.CLR"), kPathNotFound},
      {Path("plain/QUORVINT.CLR"), kPathNotFound},  // a file where a directory should be
      {Path("sub"), kPathFileAccessError},
      {"", kBadFileName},
      {Path(std::string("a\0b", 3)), kBadFileName},  // must not quietly open "a"
      {Path(std::string(300, 'N')), kBadFileName},
  };
  // Taken before the loop: four kinds with six names make 24 failed opens, and a single leaked
  // descriptor would show at the end.
  const int descriptors = OpenDescriptorCount();
  for (const OpenKind& kind : OpenKinds()) {
    for (const Case& c : cases) {
      EXPECT_FALSE(kind.open(errors_, c.name)) << kind.label << " " << c.name;
      // The whole list is compared, so a second code for the same failure is an error too.
      EXPECT_EQ(TakeCodes(), std::vector<int>{c.code}) << kind.label << " " << c.name;
    }
  }
  EXPECT_FALSE(fs::exists(Path("a")));
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST_F(FilesTest, MissingFileIsCreatedEmptyExceptForTextInput) {
  for (const OpenKind& kind : OpenKinds()) {
    const std::string name = Path(std::string("new ") + kind.label);
    // Text input is the one kind that needs the file to exist; the other three create it.
    const bool reads = std::string(kind.label) == "text input";
    EXPECT_EQ(kind.open(errors_, name), !reads) << kind.label;
    EXPECT_EQ(TakeCodes(), reads ? std::vector<int>{kFileNotFound} : std::vector<int>{})
        << kind.label;
    EXPECT_EQ(fs::exists(name), !reads) << kind.label;
    if (!reads) {
      EXPECT_EQ(fs::file_size(name), 0u) << kind.label;
    }
  }
}

// Runs `check` where permissions are enforced: as root, in a child that has given up root.
// `check` returns a description of what went wrong, or an empty text.
void ExpectWithoutPrivileges(const std::function<std::string()>& check) {
  // A failed expectation in the child would not reach the parent's test result, so `check` returns
  // a text and the exit status carries the outcome: 0 passed, 1 failed, 77 could not be tried.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group goes first, since after setuid the process no longer has the right to change it.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(77);
    const std::string failure = check();
    // The standard error stream is unbuffered, so the message gets out although _exit flushes
    // nothing. _exit also skips the fixture's TearDown, which would remove the directory the
    // parent still uses.
    if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
    ::_exit(failure.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // The skip returns from this helper only; the calling test goes on after it.
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot give up root here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's message above";
}

TEST_F(FilesTest, ReadOnlyFilesAreReadButNotWritten) {
  WriteBytes(Path("QUORVINT.CLR"), std::string("\x0B\x00", 2));
  WriteBytes(Path("BOARD.QBS"), " 1  2 ");
  fs::create_directory(Path("locked"));
  ::chmod(dir_.c_str(), 0755);
  ::chmod(Path("QUORVINT.CLR").c_str(), 0444);
  ::chmod(Path("BOARD.QBS").c_str(), 0444);
  ::chmod(Path("locked").c_str(), 0555);
  ExpectWithoutPrivileges([this] {
    std::ostringstream failures;
    std::vector<int> codes;
    ErrorReporter errors;
    errors.SetHandler([&codes](int code) { codes.push_back(code); });
    const auto expect_codes = [&](const char* step, std::vector<int> expected) {
      if (std::exchange(codes, {}) != expected) failures << step << ": wrong codes; ";
    };

    RandomAccessFile colors(errors);
    if (!colors.Open(Path("QUORVINT.CLR"))) failures << "binary open failed; ";
    if (colors.ReadWord(1) != 11) failures << "binary word not read; ";
    // A save of three words that cannot be written is one failure, told once.
    colors.WriteWord(1, 12);
    colors.WriteWord(3, 13);
    colors.WriteWord(5, 14);
    colors.Close();
    expect_codes("binary write", {kPermissionDenied});

    RandomAccessFile record(errors);
    record.Open(Path("QUORVINT.CLR"), 24);
    if (record.Read(1)[0] != 11) failures << "record not read; ";
    const std::vector<std::uint8_t> data(24, 1);
    record.Write(1, data);
    expect_codes("record write", {kPermissionDenied});

    TextInput board(errors);
    board.Open(Path("BOARD.QBS"));
    if (board.ReadNumber() != 1 || board.ReadNumber() != 2) failures << "text not read; ";
    expect_codes("text input", {});

    TextOutput output(errors);
    if (output.Open(Path("BOARD.QBS"))) failures << "text output opened; ";
    expect_codes("text output", {kPermissionDenied});
    if (RandomAccessFile(errors).Open(Path("locked/QUORVINT.CLR")))
      failures << "created in locked; ";
    expect_codes("create in a read-only directory", {kPermissionDenied});
    if (ReadAll(Path("QUORVINT.CLR")) != std::string("\x0B\x00", 2)) failures << "changed; ";
    return failures.str();
  });
}

TEST_F(FilesTest, BinaryWordsAreLittleEndianAtOneBasedPositions) {
  const std::string name = Path("QUORVINT.CLR");
  {
    RandomAccessFile file(errors_);
    ASSERT_TRUE(file.Open(name));
    EXPECT_EQ(file.ReadWord(1), 0);  // the new file holds nothing yet
    file.WriteWord(1, 10);
    file.WriteWord(3, -1);
    file.WriteWord(5, 32767);
  }  // closed by the destructor
  EXPECT_EQ(ReadAll(name), std::string("\x0A\x00\xFF\xFF\xFF\x7F", 6));

  RandomAccessFile file(errors_);
  ASSERT_TRUE(file.Open(name));
  EXPECT_EQ(file.ReadWord(1), 10);
  EXPECT_EQ(file.ReadWord(3), -1);
  EXPECT_EQ(file.ReadWord(5), 32767);
  EXPECT_EQ(file.ReadWord(2), -256);  // bytes FF 00 at an even position
  EXPECT_EQ(file.ReadWord(6), 0x7F);  // the last byte, and one the file does not hold
  EXPECT_EQ(file.ReadWord(7), 0);
  file.WriteWord(9, 0x0102);  // past the end: the gap reads as zeros
  EXPECT_EQ(file.ReadWord(7), 0);
  EXPECT_EQ(file.ReadWord(9), 0x0102);
  EXPECT_TRUE(TakeCodes().empty());

  EXPECT_EQ(file.ReadWord(0), 0);
  file.WriteWord(0, 5);
  EXPECT_EQ(TakeCodes(), (std::vector<int>{kIllegalFunctionCall, kIllegalFunctionCall}));
  file.Close();
  EXPECT_EQ(fs::file_size(name), 10u);
}

TEST_F(FilesTest, RecordsReadZerosBeyondTheEnd) {
  const std::string name = Path("QUORVINT.TMP");
  std::vector<std::uint8_t> settings = {1, 0, 4, 0, 3, 0, 0xFF, 0xFF, 30, 0};
  for (char c : std::string("BOARD.QBS   ")) settings.push_back(static_cast<std::uint8_t>(c));
  settings.insert(settings.end(), {0xFF, 0xFF});
  ASSERT_EQ(settings.size(), 24u);
  const std::vector<std::uint8_t> zeros(24, 0);

  RandomAccessFile file(errors_);
  ASSERT_TRUE(file.Open(name, 24));
  EXPECT_EQ(file.Read(1), zeros);  // a new, empty file
  file.Write(1, settings);
  EXPECT_EQ(file.Read(1), settings);
  EXPECT_EQ(file.Read(2), zeros);
  file.Close();
  EXPECT_EQ(fs::file_size(name), 24u);

  std::ofstream(name, std::ios::binary | std::ios::app) << "ABCDEF";
  ASSERT_TRUE(file.Open(name, 24));
  std::vector<std::uint8_t> partial(24, 0);
  std::copy_n("ABCDEF", 6, partial.begin());
  EXPECT_EQ(file.Read(2), partial);
  file.Write(4, std::vector<std::uint8_t>{9});  // short data is padded; record 3 stays a gap
  std::vector<std::uint8_t> fourth(24, 0);
  fourth[0] = 9;
  EXPECT_EQ(file.Read(3), zeros);
  EXPECT_EQ(file.Read(4), fourth);
  EXPECT_TRUE(TakeCodes().empty());

  file.Write(1, std::vector<std::uint8_t>(25, 7));  // more than a record: nothing written
  EXPECT_EQ(file.Read(0), zeros);
  EXPECT_EQ(TakeCodes(), (std::vector<int>{kIllegalFunctionCall, kIllegalFunctionCall}));
  EXPECT_EQ(file.Read(1), settings);
  file.Close();  // the writes reach the file when it is closed
  EXPECT_EQ(fs::file_size(name), 96u);
}

// A unit of no bytes, or longer than 16 bits count, is refused before the name is looked at.
TEST_F(FilesTest, UnitLengthsOutsideSixteenBitsAreRefused) {
  for (int unit_length : {0, -1, 32768}) {
    RandomAccessFile file(errors_);
    EXPECT_FALSE(file.Open(Path("nodir/QUORVINT.TMP"), unit_length));
    EXPECT_EQ(TakeCodes(), std::vector<int>{kIllegalFunctionCall}) << unit_length;
  }
  RandomAccessFile file(errors_);
  EXPECT_TRUE(file.Open(Path("QUORVINT.TMP"), 32767));
  EXPECT_EQ(file.Read(1).size(), 32767u);
  EXPECT_TRUE(TakeCodes().empty());
}

TEST_F(FilesTest, OperationsOnAFileThatIsNotOpenRaiseAndDoNothing) {
  RandomAccessFile binary(errors_);
  RandomAccessFile record(errors_);
  TextOutput output(errors_);
  TextInput input(errors_);
  // A record file whose open failed still hands out whole records, as start-up reads one
  // without looking at the outcome of the open.
  record.Open(Path("nodir/QUORVINT.TMP"), 24);
  input.Open(Path("nodir/BOARD.QBS"));
  ASSERT_EQ(TakeCodes(), (std::vector<int>{kPathNotFound, kPathNotFound}));

  const std::vector<std::pair<const char*, std::function<bool()>>> operations = {
      {"ReadWord", [&] { return binary.ReadWord(1) == 0; }},
      {"WriteWord", [&] { return binary.WriteWord(1, 1), true; }},
      {"Read", [&] { return record.Read(1) == std::vector<std::uint8_t>(24, 0); }},
      {"Write", [&] { return record.Write(1, std::vector<std::uint8_t>{1}), true; }},
      {"Print", [&] { return output.Print("x"), true; }},
      {"PrintNumber", [&] { return output.PrintNumber(1), true; }},
      {"EndLine", [&] { return output.EndLine(), true; }},
      {"ReadNumber", [&] { return input.ReadNumber() == 0; }},
      {"ReadInteger", [&] { return input.ReadInteger() == 0; }},
      {"AtEnd", [&] { return input.AtEnd(); }},  // so that a reading loop ends
  };
  for (const auto& [label, operation] : operations) {
    EXPECT_TRUE(operation()) << label;
    EXPECT_EQ(TakeCodes(), std::vector<int>{kBadFileNameOrNumber}) << label;
  }
  binary.Close();
  record.Close();
  output.Close();
  input.Close();
  EXPECT_TRUE(TakeCodes().empty());  // callers close after a failed open as a matter of course
}

TEST_F(FilesTest, TextOutputWritesNumbersAsPrintedWithCrLf) {
  const std::string name = Path("SAVEGAME.QRV");
  WriteBytes(name, std::string(100, 'z'));  // an earlier, longer save is replaced, not kept
  TextOutput file(errors_);
  ASSERT_TRUE(file.Open(name));
  file.Print("ab");
  for (int n : {0, 30, -12}) file.PrintNumber(n);
  file.EndLine();
  for (int n : {1000, -32768, 32767}) file.PrintNumber(n);
  file.EndLine();
  file.PrintNumber(1);
  file.EndLine();
  file.PrintNumber(-1);
  file.EndLine();
  file.Close();
  EXPECT_EQ(ReadAll(name), "ab 0  30 -12 \r\n 1000 -32768  32767 \r\n 1 \r\n-1 \r\n");
  EXPECT_TRUE(TakeCodes().empty());
}

TEST_F(FilesTest, FullDiskIsReportedOnceAndTheRestDropped) {
  // On Linux, writing to this device fails with ENOSPC, the error of a full disk.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TextOutput file(errors_);
  ASSERT_TRUE(file.Open("/dev/full"));
  file.PrintNumber(1);
  file.EndLine();
  file.Print("more");
  file.Close();
  // Two lots of text, a line end and a close follow the open, yet only one code may come of them.
  EXPECT_EQ(TakeCodes(), std::vector<int>{kDiskFull});
  ASSERT_TRUE(file.Open("/dev/full"));  // a fresh open may fail anew
  file.Print("x");
  // There is no Close before this check, so Print itself must have raised the code.
  EXPECT_EQ(TakeCodes(), std::vector<int>{kDiskFull});
}

// The three ways of writing a file, each writing `bytes` (of an even length) from the start as
// a caller saves: open, write, close. start() stops before the close, which the function it
// gives does, so that a test can act while the save is under way.
struct Writer {
  using Finish = std::function<void()>;
  const char* label;
  std::function<Finish(ErrorReporter&, const std::string&, const std::string&)> start;

  void Save(ErrorReporter& errors, const std::string& name, const std::string& bytes) const {
    start(errors, name, bytes)();
  }
};

const std::vector<Writer>& Writers() {
  static const std::vector<Writer> kWriters = {
      {"binary",
       [](ErrorReporter& e, const std::string& name, const std::string& bytes) {
         auto file = std::make_shared<RandomAccessFile>(e);
         file->Open(name);
         for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
           const auto word = static_cast<std::uint16_t>(
               static_cast<std::uint8_t>(bytes[i]) | static_cast<std::uint8_t>(bytes[i + 1]) << 8);
           file->WriteWord(static_cast<std::int64_t>(i) + 1, static_cast<std::int16_t>(word));
         }
         return Writer::Finish([file] { file->Close(); });
       }},
      {"record",
       [](ErrorReporter& e, const std::string& name, const std::string& bytes) {
         auto file = std::make_shared<RandomAccessFile>(e);
         file->Open(name, static_cast<int>(bytes.size()));
         file->Write(1, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
         return Writer::Finish([file] { file->Close(); });
       }},
      {"text output",
       [](ErrorReporter& e, const std::string& name, const std::string& bytes) {
         auto file = std::make_shared<TextOutput>(e);
         file->Open(name);
         file->Print(bytes);
         return Writer::Finish([file] { file->Close(); });
       }},
  };
  return kWriters;
}

// The names in a directory, sorted; hidden ones (a temporary file left behind) included.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FilesTest, SaveReplacesTheFileWholeAndKeepsItsMode) {
  const mode_t umask_now = ::umask(0);
  ::umask(umask_now);
  for (const Writer& writer : Writers()) {
    const std::string name = Path(std::string("SAVED ") + writer.label);
    writer.Save(errors_, name, "new!");
    EXPECT_EQ(ReadAll(name), "new!") << writer.label;
    EXPECT_EQ(fs::status(name).permissions(), static_cast<fs::perms>(0666 & ~umask_now))
        << writer.label << ": a new file's mode";

    WriteBytes(name, "the old content");
    ::chmod(name.c_str(), 0604);
    writer.Save(errors_, name, "NEW!");
    // Nothing after the bytes written is kept, as a format of four bytes holds nothing there.
    EXPECT_EQ(ReadAll(name), "NEW!") << writer.label;
    EXPECT_EQ(fs::status(name).permissions(), static_cast<fs::perms>(0604)) << writer.label;
  }
  EXPECT_TRUE(TakeCodes().empty());
  EXPECT_EQ(Entries(dir_),
            (std::vector<std::string>{"SAVED binary", "SAVED record", "SAVED text output"}));
}

// Runs `check` in a child process that may write no file beyond `limit` bytes, as a full disk
// would refuse it; `check` returns what went wrong, or an empty text.
void ExpectWithFileSizeLimit(rlim_t limit, const std::function<std::string()>& check) {
  // Once lowered, the hard limit cannot be raised again without privileges, so it is set in a
  // child and the tests that follow keep theirs.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default this signal ends the process, and the save would have no chance to report
    // anything.
    std::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG
    const rlimit size_limit{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &size_limit) != 0) ::_exit(77);
    const std::string failure = check();
    if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
    ::_exit(failure.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot limit the file size here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's message above";
}

TEST_F(FilesTest, FailedSaveKeepsTheOldFileAndIsReportedOnce) {
  for (const Writer& writer : Writers()) {
    WriteBytes(Path(writer.label), "the old content");
  }
  ExpectWithFileSizeLimit(4096, [this] {
    std::ostringstream failures;
    std::vector<int> codes;
    ErrorReporter errors;
    errors.SetHandler([&codes](int code) { codes.push_back(code); });
    for (const Writer& writer : Writers()) {
      // Every byte past the limit fails; one report for the whole save.
      writer.Save(errors, Path(writer.label), std::string(6000, 'n'));
      if (std::exchange(codes, {}) != std::vector<int>{kDiskFull}) {
        failures << writer.label << ": not one Disk full; ";
      }
      if (ReadAll(Path(writer.label)) != "the old content") {
        failures << writer.label << ": old content lost; ";
      }
    }
    // A save after a failed one starts afresh.
    TextOutput file(errors);
    file.Open(Path("text output"));
    file.Print(std::string(5000, 'n'));
    file.Print("more");
    file.Close();
    file.Open(Path("text output"));
    file.Print("fits");
    file.Close();
    if (codes != std::vector<int>{kDiskFull}) failures << "second save: wrong codes; ";
    if (ReadAll(Path("text output")) != "fits") failures << "second save not written; ";
    return failures.str();
  });
  EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"binary", "record", "text output"}))
      << "a temporary file was left behind";
}

TEST_F(FilesTest, SaveThroughASymbolicLinkReplacesTheFileItPointsTo) {
  fs::create_directory(Path("real"));
  for (const Writer& writer : Writers()) {
    const std::string target = std::string("real/") + writer.label;
    WriteBytes(Path(target), "old!");
    // A relative link to it, and an absolute link to that link.
    fs::create_symlink(target, Path(std::string("near ") + writer.label));
    fs::create_symlink(Path(std::string("near ") + writer.label),
                       Path(std::string("far ") + writer.label));
    writer.Save(errors_, Path(std::string("far ") + writer.label), "new!");
    EXPECT_EQ(ReadAll(Path(target)), "new!") << writer.label;
    EXPECT_TRUE(fs::is_symlink(Path(std::string("near ") + writer.label))) << writer.label;
    EXPECT_TRUE(fs::is_symlink(Path(std::string("far ") + writer.label))) << writer.label;
  }
  EXPECT_TRUE(TakeCodes().empty());
  EXPECT_EQ(Entries(Path("real")), (std::vector<std::string>{"binary", "record", "text output"}));

  // The file being written lies beside the file it replaces, on the same file system.
  TextOutput file(errors_);
  ASSERT_TRUE(file.Open(Path("far text output")));
  file.Print("newer");
  EXPECT_EQ(Entries(Path("real")).size(), 4u);
  EXPECT_EQ(Entries(dir_).size(), 7u);
  file.Close();
  EXPECT_EQ(ReadAll(Path("real/text output")), "newer");
  EXPECT_EQ(Entries(Path("real")).size(), 3u);
}

TEST_F(FilesTest, DevicesAreWrittenInPlaceAlsoThroughALink) {
  struct Case {
    const char* device;
    std::vector<int> codes;
  };
  for (const Case& c : {Case{"/dev/null", {}}, Case{"/dev/full", {kDiskFull}}}) {
    if (!fs::exists(c.device)) continue;
    for (const std::string& name : {std::string(c.device), Path("DEVICE")}) {
      if (name != c.device) fs::create_symlink(c.device, name);
      for (const Writer& writer : Writers()) {
        writer.Save(errors_, name, "xy");
        EXPECT_EQ(TakeCodes(), c.codes) << writer.label << " " << name;
      }
      // Read as an empty file: the settings files then give the defaults.
      RandomAccessFile file(errors_);
      EXPECT_TRUE(file.Open(name)) << name;
      EXPECT_EQ(file.ReadWord(1), 0) << name;
      file.Close();
      EXPECT_TRUE(TakeCodes().empty()) << name;
      EXPECT_TRUE(fs::is_character_file(c.device)) << c.device;
      if (name != c.device) {
        EXPECT_TRUE(fs::is_symlink(name)) << c.device;
        fs::remove(name);
      }
    }
  }
  EXPECT_EQ(Entries(dir_), std::vector<std::string>{});
}

// The disk room a file takes, in bytes.
std::int64_t DiskUse(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_blocks) * 512 : -1;
}

TEST_F(FilesTest, SaveOverAHugeFileWritesOnlyWhatTheFormatHolds) {
  constexpr std::int64_t kHuge = std::int64_t{1} << 30;
  // Sparse: the room it takes is that of its first and last blocks; a save that copied it
  // would take a gigabyte.
  const auto make_huge = [](const std::string& path) {
    WriteBytes(path, "old bytes");
    std::ofstream(path, std::ios::binary | std::ios::in).seekp(kHuge - 4) << "tail";
    return fs::file_size(path) == static_cast<std::uintmax_t>(kHuge);
  };
  for (const Writer& writer : Writers()) {
    const std::string name = Path(writer.label);
    if (!make_huge(name)) GTEST_SKIP() << "no sparse files here";
    writer.Save(errors_, name, std::string(24, 's'));
    EXPECT_EQ(ReadAll(name), std::string(24, 's')) << writer.label;
    EXPECT_LE(DiskUse(name), 64 * 1024) << writer.label;
  }
  EXPECT_TRUE(TakeCodes().empty());
  EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"binary", "record", "text output"}));

  // Where the directory may not be added to, the file is written in place and cut after the
  // bytes written, as the temporary file would have ended.
  ASSERT_TRUE(make_huge(Path("record")));
  ::chmod(dir_.c_str(), 0755);
  ::chmod(Path("record").c_str(), 0666);
  ExpectWithoutPrivileges([this] {
    ErrorReporter errors;
    int codes = 0;
    errors.SetHandler([&codes](int) { ++codes; });
    ::chmod(dir_.c_str(), 0555);  // fails as another user; the directory is root's already
    Writers()[1].Save(errors, Path("record"), std::string(6, 'r'));
    if (codes != 0) return std::string("an error");
    if (ReadAll(Path("record")) != std::string(6, 'r')) return std::string("not written");
    if (DiskUse(Path("record")) > 64 * 1024) return std::string("not cut");
    return std::string();
  });
}

// A save that another process began and that is still under way, or that was killed in its
// course (`kill`), as seen from here. The child stops between the writing and the close until
// Finish().
class SaveElsewhere {
 public:
  SaveElsewhere(const Writer& writer, const std::string& name, const std::string& bytes) {
    int ready[2];
    int go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ErrorReporter errors;
      bool failed = false;
      errors.SetHandler([&failed](int) { failed = true; });
      const Writer::Finish finish = writer.start(errors, name, bytes);
      char byte = 'r';
      if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(2);
      finish();
      ::_exit(failed ? 1 : 0);
    }
    char byte = 0;
    if (pid_ < 0 || ::read(ready[0], &byte, 1) != 1) pid_ = -1;
    go_ = go[1];
    ::close(ready[0]);
    ::close(ready[1]);
    ::close(go[0]);
  }
  ~SaveElsewhere() {
    if (pid_ > 0) Kill();
    if (go_ >= 0) ::close(go_);
  }
  bool Started() const { return pid_ > 0; }
  // The child's exit status: 0 when its save was done without an error.
  int Finish() {
    const char byte = 'g';
    if (::write(go_, &byte, 1) != 1) return -1;
    return Wait();
  }
  void Kill() {
    ::kill(pid_, SIGKILL);
    Wait();
  }

 private:
  int Wait() {
    int status = 0;
    if (::waitpid(std::exchange(pid_, -1), &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  pid_t pid_ = -1;
  int go_ = -1;
};

// Hidden names that are no temporary files of a saved file, and that stay whatever happens.
const std::vector<std::string> kNoTemporaries = {".record.~", ".record.~12-abcdeg",
                                                 ".record.~x-abcdef", ".other.~12-abcdef",
                                                 ".record.~12-abcdef.QBS"};

// The temporary files of `name` (a bare name) in `dir`.
std::vector<std::string> TemporariesOf(const std::string& dir, const std::string& name) {
  std::vector<std::string> found;
  for (const std::string& entry : Entries(dir)) {
    if (entry.rfind("." + name + ".~", 0) == 0 &&
        std::find(kNoTemporaries.begin(), kNoTemporaries.end(), entry) == kNoTemporaries.end()) {
      found.push_back(entry);
    }
  }
  return found;
}

TEST_F(FilesTest, AKilledSavesTemporaryFilesGoAtTheNextSaveAndALiveOneStays) {
  for (const std::string& other : kNoTemporaries) WriteBytes(Path(other), "mine");
  for (const Writer& writer : Writers()) {
    const std::string name = Path(writer.label);
    // Each save removes what the kills before it left: they do not pile up.
    for (int i = 0; i < 3; ++i) {
      SaveElsewhere killed(writer, name, "lost");
      ASSERT_TRUE(killed.Started());
      killed.Kill();
    }
    const std::vector<std::string> killed_files = TemporariesOf(dir_, writer.label);
    EXPECT_EQ(killed_files.size(), 1u) << writer.label;

    SaveElsewhere live(writer, name, "live");
    ASSERT_TRUE(live.Started());
    const std::vector<std::string> live_files = TemporariesOf(dir_, writer.label);
    ASSERT_EQ(live_files.size(), 1u) << writer.label;
    EXPECT_NE(live_files, killed_files) << writer.label;
    {
      SaveElsewhere killed(writer, name, "lost");  // beside the live one
      ASSERT_TRUE(killed.Started());
    }
    EXPECT_EQ(TemporariesOf(dir_, writer.label).size(), 2u) << writer.label;
    writer.Save(errors_, name, "here");
    EXPECT_EQ(ReadAll(name), "here") << writer.label;
    // The killed save's file is gone, the live one's is not.
    EXPECT_EQ(TemporariesOf(dir_, writer.label), live_files) << writer.label;
    EXPECT_EQ(live.Finish(), 0) << writer.label;
    EXPECT_EQ(ReadAll(name), "live") << writer.label;
    EXPECT_TRUE(TemporariesOf(dir_, writer.label).empty()) << writer.label;
  }
  EXPECT_TRUE(TakeCodes().empty());
  for (const std::string& other : kNoTemporaries) EXPECT_TRUE(fs::exists(Path(other))) << other;
}

TEST_F(FilesTest, ASaveWhoseRenameFailsLeavesNoTemporaryFile) {
  for (const Writer& writer : Writers()) {
    const std::string name = Path(writer.label);
    const Writer::Finish finish = writer.start(errors_, name, "new!");
    // A directory with something in it takes the file's place while it is written: no file
    // can be renamed over it.
    fs::remove(name);
    fs::create_directories(Path(std::string(writer.label) + "/inside"));
    finish();
    EXPECT_EQ(TakeCodes(), std::vector<int>{kPathFileAccessError}) << writer.label;
    EXPECT_TRUE(TemporariesOf(dir_, writer.label).empty()) << writer.label;
    EXPECT_TRUE(fs::is_directory(Path(std::string(writer.label) + "/inside"))) << writer.label;
  }
  EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"binary", "record", "text output"}));
}

TEST_F(FilesTest, NamesAreFoundWhateverTheCaseOfTheirLetters) {
  // "Both.QBS" and "BOTH.QBS" are two files only where the file system tells upper from lower
  // case.
  for (const char* name : {"mine.qbs", "Both.QBS", "BOTH.QBS"}) WriteBytes(Path(name), "");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"mine.qbs", "mine.qbs"},  // as it is
      {"MINE.QBS", "mine.qbs"}, {"Mine.Qbs", "mine.qbs"},
      {"Both.QBS", "Both.QBS"},  // an exact match comes first
      {"both.qbs", "BOTH.QBS"},  // else the first as they are listed
      {"mine.qb", ""},          {"none.qbs", ""},
  };
  for (const auto& [typed, found] : cases) {
    // An empty result means no match. For "both.qbs" two names fit, and "BOTH.QBS" wins because a
    // capital O sorts before a small one.
    EXPECT_EQ(FindNameIgnoringCase(Path(typed)), found.empty() ? "" : Path(found)) << typed;
  }
  EXPECT_EQ(FindNameIgnoringCase(Path("nodir/mine.qbs")), "");
  EXPECT_EQ(UpperCaseName("mine.qbs"), "MINE.QBS");
  // Only the part after the last slash changes, so the directory is still found under its own
  // spelling.
  EXPECT_EQ(UpperCaseName("saves/mine1.Qbs"), "saves/MINE1.QBS");
  // The search raises nothing even for a directory that is missing; ListFiles does.
  EXPECT_TRUE(TakeCodes().empty());
}

// Of two saves the newer is told by when each was written, a rewrite included, even within the
// same second.
TEST_F(FilesTest, ModificationTimeTellsTheNewerFile) {
  WriteBytes(Path("old"), "a");
  WriteBytes(Path("new"), "b");
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(Path("old"), now - std::chrono::milliseconds(2500));
  fs::last_write_time(Path("new"), now - std::chrono::milliseconds(2000));
  ASSERT_TRUE(ModificationTime(Path("old")) && ModificationTime(Path("new")));
  EXPECT_EQ(*ModificationTime(Path("new")) - *ModificationTime(Path("old")), 500'000'000);
  TextOutput out(errors_);
  ASSERT_TRUE(out.Open(Path("old")));
  out.Print("c");
  out.Close();
  EXPECT_GT(*ModificationTime(Path("old")), *ModificationTime(Path("new")));
  EXPECT_FALSE(ModificationTime(Path("none")));
  EXPECT_FALSE(ModificationTime(""));
  EXPECT_TRUE(TakeCodes().empty());
}

TEST_F(FilesTest, TextInputReadsFieldsSeparatedByBlanksCommasAndLineEnds) {
  const std::string name = Path("BOARD.QBS");
  // Blanks around a comma count with it as one separator, and CR, LF or both end a field. An
  // exponent may be written with E or D, so 2d1 is 20.
  WriteBytes(name, "  1  2 ,3\r\n-4\n5.5,+6\r7\t.25 1E2 2d1 \r\n\x1A 99");
  TextInput file(errors_);
  ASSERT_TRUE(file.Open(name));
  for (double expected : {1.0, 2.0, 3.0, -4.0, 5.5, 6.0, 7.0, 0.25, 100.0, 20.0}) {
    // Asking for the end must not use up the field that follows.
    EXPECT_FALSE(file.AtEnd());
    EXPECT_EQ(file.ReadNumber(), expected);
  }
  EXPECT_TRUE(TakeCodes().empty());
  // The blank and line end after the last number are passed over as well, or a loop on AtEnd would
  // try one read too many.
  EXPECT_TRUE(file.AtEnd());  // Ctrl-Z ends the text: the 99 after it is not read
  EXPECT_EQ(file.ReadNumber(), 0);
  EXPECT_EQ(file.ReadInteger(), 0);
  EXPECT_EQ(TakeCodes(), (std::vector<int>{kInputPastEnd, kInputPastEnd}));

  WriteBytes(name, "12");  // no separator after the last field
  // Opened again without a Close, this time on new content; the end reached before must be
  // forgotten.
  ASSERT_TRUE(file.Open(name));
  EXPECT_EQ(file.ReadNumber(), 12);
  EXPECT_EQ(file.ReadNumber(), 0);
  EXPECT_EQ(TakeCodes(), std::vector<int>{kInputPastEnd});
}

TEST_F(FilesTest, FieldsThatAreNoNumbersRaiseAndAreSkipped) {
  const std::string name = Path("BOARD.QBS");
  // The first eight fields are refused whole. TextToNumber would take 1.2 from "1.2.3", but here a
  // field is a number or it is not.
  WriteBytes(name, "x 1x - . 1e 1.2.3 --1 " + std::string(1000, '9') + " 7 1e999 1e-999 8");
  TextInput file(errors_);
  ASSERT_TRUE(file.Open(name));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(file.ReadNumber(), 0) << "field " << i;
  // The field of a thousand nines counts as a mismatch, whereas 1e999, short but too large, is an
  // overflow.
  EXPECT_EQ(TakeCodes(), std::vector<int>(8, kTypeMismatch));
  EXPECT_EQ(file.ReadNumber(), 7);
  EXPECT_EQ(file.ReadNumber(), 0);
  EXPECT_EQ(TakeCodes(), std::vector<int>{kOverflow});
  EXPECT_EQ(file.ReadNumber(), 0);  // too small to tell from 0 is 0
  EXPECT_EQ(file.ReadNumber(), 8);
  EXPECT_TRUE(TakeCodes().empty());
}

TEST_F(FilesTest, ReadIntegerRoundsHalvesToEvenAndRefusesWhatDoesNotFit16Bits) {
  const std::string name = Path("BOARD.QBS");
  // The ties 2.5, 3.5 and -2.5 go to 2, 4 and -2. The limits -32768 and 32767 fit, and 32768 is
  // the first that does not.
  WriteBytes(name, "2.5 3.5 -2.5 32767 -32768 32768 -40000 1");
  TextInput file(errors_);
  ASSERT_TRUE(file.Open(name));
  for (int expected : {2, 4, -2, 32767, -32768}) EXPECT_EQ(file.ReadInteger(), expected);
  EXPECT_TRUE(TakeCodes().empty());
  EXPECT_EQ(file.ReadInteger(), 0);
  EXPECT_EQ(file.ReadInteger(), 0);
  EXPECT_EQ(TakeCodes(), (std::vector<int>{kOverflow, kOverflow}));
  // The refused numbers were used up, so reading goes on with the field after them.
  EXPECT_EQ(file.ReadInteger(), 1);
}

// Many more numbers than one read of the file takes, so that fields are split between reads.
TEST_F(FilesTest, NumbersWrittenAreReadBack) {
  const std::string name = Path("LONG.QBS");
  std::vector<int> values;
  // The remainder runs from 0 to 65535, so the values spread over the signed 16-bit range and none
  // overflows ReadInteger.
  for (int i = 0; i < 6000; ++i) values.push_back(i * 37 % 65536 - 32768);
  {
    TextOutput out(errors_);
    ASSERT_TRUE(out.Open(name));
    for (std::size_t i = 0; i < values.size(); ++i) {
      out.PrintNumber(values[i]);
      // Seven numbers to a line. 6000 is 857 * 7 + 1, so the last line holds one number and has no
      // line end. The block then closes the file, which must happen before it is read.
      if (i % 7 == 6) out.EndLine();
    }
  }
  TextInput in(errors_);
  ASSERT_TRUE(in.Open(name));
  std::vector<int> read;
  while (!in.AtEnd()) read.push_back(in.ReadInteger());
  EXPECT_EQ(read, values);
  EXPECT_TRUE(TakeCodes().empty());
  // AtEnd has said true, and a read after it must raise instead of repeating the last number.
  in.ReadNumber();
  EXPECT_EQ(TakeCodes(), std::vector<int>{kInputPastEnd});
}

TEST_F(FilesTest, DescriptorsAreReleasedByCloseReopenAndDestructors) {
  WriteBytes(Path("in.QBS"), " 1 ");
  const int descriptors = OpenDescriptorCount();
  {
    RandomAccessFile binary(errors_);
    RandomAccessFile record(errors_);
    TextOutput output(errors_);
    TextInput input(errors_);
    ASSERT_TRUE(binary.Open(Path("a.CLR")));
    ASSERT_TRUE(binary.Open(Path("b.CLR")));  // the first is closed, not leaked
    ASSERT_TRUE(record.Open(Path("a.TMP"), 24));
    ASSERT_TRUE(output.Open(Path("out.QBS")));
    output.PrintNumber(2);
    ASSERT_TRUE(input.Open(Path("in.QBS")));
    ASSERT_TRUE(input.Open(Path("in.QBS")));
    EXPECT_EQ(OpenDescriptorCount(), descriptors + 4);
  }
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  EXPECT_EQ(ReadAll(Path("out.QBS")), " 2 ");
  EXPECT_TRUE(TakeCodes().empty());
}

TEST(MatchesPatternTest, DosWildcardsIgnoringCase) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  // The long row of a's is there for its cost: a matcher that tries every way of sharing the
  // letters among the stars would take far too long to answer false.
  const std::vector<Case> cases = {
      {"BOARD.QBS", "*.QBS", true},
      {"board.qbs", "*.QBS", true},
      {"BOARD.QBSX", "*.QBS", false},
      {"QBS", "*.QBS", false},
      {"A.QBS", "?.QBS", true},
      {"AB.QBS", "?.QBS", false},
      {"X.Y.QBS", "*.QBS", true},
      {"", "*", true},
      {"abXc", "a*b?c", true},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
  }
}

TEST_F(FilesTest, ListFilesGivesMatchingRegularFilesSorted) {
  for (const char* name : {"b.QBS", "A.qbs", "C.QBS.TXT", "D.TXT"}) WriteBytes(Path(name), "");
  // This name matches, but a directory is not listed. Of the links made next, the one to a regular
  // file is listed and the one that leads nowhere is not.
  fs::create_directory(Path("E.QBS"));
  fs::create_symlink(Path("A.qbs"), Path("F.QBS"));
  fs::create_symlink(Path("missing"), Path("G.QBS"));
  // The order ignores case: by plain character codes "b.QBS" would come after "F.QBS".
  EXPECT_EQ(ListFiles(dir_ + "/*.QBS", errors_),
            (std::vector<std::string>{"A.qbs", "b.QBS", "F.QBS"}));
  // No match is an ordinary empty answer; only the missing directory below raises a code.
  EXPECT_TRUE(ListFiles(dir_ + "/*.XYZ", errors_).empty());
  EXPECT_TRUE(TakeCodes().empty());
  EXPECT_TRUE(ListFiles(dir_ + "/nodir/*.QBS", errors_).empty());
  EXPECT_EQ(TakeCodes(), std::vector<int>{kPathNotFound});
}

TEST(ListingRowsTest, NamesInColumnsAcrossTheRow) {
  // Columns are 12 wide here, two more than the longest name, so three names fit in 40 and the
  // fourth starts a new row. No row ends in padding.
  EXPECT_EQ(ListingRows({"A.QBS", "BOARD1.QBS", "C.QBS", "DD.QBS"}, 40),
            (std::vector<std::string>{"A.QBS       BOARD1.QBS  C.QBS", "DD.QBS"}));
  // A name wider than the row is neither cut nor dropped; it gets a row to itself.
  EXPECT_EQ(ListingRows({std::string(90, 'L'), "B"}, 80),
            (std::vector<std::string>{std::string(90, 'L'), "B"}));
  EXPECT_TRUE(ListingRows({}, 80).empty());
}

}  // namespace
}  // namespace qv
