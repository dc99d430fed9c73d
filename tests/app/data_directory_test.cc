/*
 * Checks how the program's data directory is picked from two environment values, how it is created
 * and entered, how a file is probed for writing, and how the pictures folder is found. The lookups
 * take the environment's values as arguments, with null standing for an unset variable, so their
 * cases run as tables without changing the real environment. The other tests work on real files in
 * a directory of their own. They also move the process's current directory, which the whole test
 * binary shares, so the fixture has to put it back.
 */
#include "app/data_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/read_all.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(UserDataDirectoryTest, FollowsTheXdgRules) {
  struct Case {
    const char* xdg;
    const char* home;
    // Empty when no directory can be found, in which case an error text is expected as well.
    std::string dir;
  };
  const Case cases[] = {
      {"/x/data", "/home/u", "/x/data/quorvinta"},
      {nullptr, "/home/u", "/home/u/.local/share/quorvinta"},
      // An empty or relative XDG_DATA_HOME is to be ignored.
      {"", "/home/u", "/home/u/.local/share/quorvinta"},
      {"data", "/home/u", "/home/u/.local/share/quorvinta"},
      {"/x/data", nullptr, "/x/data/quorvinta"},
      {nullptr, nullptr, ""},
      {nullptr, "home", ""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(UserDataDirectory(c.xdg, c.home, error), c.dir)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    // A result and an error exclude each other: {nullptr, "home"} yields "" and must fill the
    // error, while "/x/data" yields a path and must leave it empty.
    EXPECT_EQ(error.empty(), !c.dir.empty()) << error;
  }
}

class EnterDataDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = fs::current_path();
    // Made absolute because the tests change the current directory, after which a relative path
    // would point elsewhere.
    work_ = fs::absolute(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was cut short may have left files here, and they would upset the tests that
    // expect missing directories or list what is left.
    fs::remove_all(work_);
    fs::create_directories(work_);
  }
  void TearDown() override {
    // A test may end inside work_. Leaving it first matters, since a process whose current
    // directory has been deleted can't ask for it, and the next SetUp does just that.
    fs::current_path(start_);
    fs::remove_all(work_);
  }
  fs::path start_, work_;
};

TEST_F(EnterDataDirectoryTest, MakesTheMissingDirectoriesAndEntersThem) {
  const fs::path dir = work_ / "a" / "b";
  std::string error;
  ASSERT_TRUE(EnterDataDirectory(dir.string(), error)) << error;
  EXPECT_EQ(fs::current_path(), dir);
  // Entering it again, now that it exists, is no error.
  ASSERT_TRUE(EnterDataDirectory(dir.string(), error)) << error;
}

TEST_F(EnterDataDirectoryTest, AFileInTheWayIsAnErrorThatNamesTheDirectory) {
  const fs::path file = work_ / "plain";
  { std::ofstream(file) << "x"; }
  std::string error;
  EXPECT_FALSE(EnterDataDirectory(file.string(), error));
  EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  // A failed entry must leave the current directory as it was.
  EXPECT_EQ(fs::current_path(), start_);
}

// The recording's file is checked before anything is made, and the check makes nothing.
TEST_F(EnterDataDirectoryTest, WriteRefusalSaysWhyAFileCannotBeWrittenAndMakesNothing) {
  { std::ofstream(work_ / "old") << "kept"; }
  const struct {
    std::string name;
    std::string refusal;
  } cases[] = {
      {"old", ""},
      {"new", ""},
      {"missing/new", "No such file or directory"},
      {"old/new", "Not a directory"},
      {".", "Is a directory"},
      {"", "No such file or directory"},
  };
  for (const auto& c : cases) {
    // The empty name is passed on as it is, because work_ / "" would name the directory itself and
    // test another case.
    const std::string path = c.name.empty() ? "" : (work_ / c.name).string();
    EXPECT_EQ(WriteRefusal(path), c.refusal) << "'" << c.name << "'";
  }
  // A relative name is taken in the current directory.
  fs::current_path(work_);
  EXPECT_EQ(WriteRefusal("new"), "");
  EXPECT_EQ(WriteRefusal("missing/new"), "No such file or directory");
  fs::current_path(start_);
  // "new" was accepted twice above, yet only "old" may be found here.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(work_)) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"old"});
  // The probe must not truncate a file that exists.
  EXPECT_EQ(ReadAll(work_ / "old"), "kept");
}

// The user's pictures folder, as the desktop names it: the variable, the user-dirs.dirs of
// xdg-user-dirs (a translated name, a path of its own), or ~/Pictures.
TEST_F(EnterDataDirectoryTest, PicturesDirectoryFollowsTheUserDirs) {
  // This directory isn't created until after the table, so the "~" results also show that the
  // folder needn't exist to be named.
  const std::string home = (work_ / "home").string();
  const std::string config = (work_ / "config").string();
  const struct {
    const char* variable;
    const char* config_home;
    std::string user_dirs;  // written to CONFIG/user-dirs.dirs; none when empty
    std::string dir;        // "~" for the home directory
  } cases[] = {
      {nullptr, nullptr, "", "~/Pictures"},
      {"/srv/shots", nullptr, "", "/srv/shots"},
      {"shots", nullptr, "", "~/Pictures"},  // a relative one counts for nothing
      {nullptr, "CONFIG", "# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "~/Bilder"},
      {nullptr, "CONFIG", "XDG_PICTURES_DIR=\"/data/my \\\"shots\\\"\"\n", "/data/my \"shots\""},
      {nullptr, "CONFIG", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "~/Pictures"},
      {nullptr, "CONFIG", "XDG_PICTURES_DIR=\"Bilder\"\n", "~/Pictures"},
      {nullptr, "CONFIG", "XDG_PICTURES_DIR=\"$HOME/unclosed\n", "~/Pictures"},
      {"/srv/shots", "CONFIG", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/srv/shots"},
  };
  for (const auto& c : cases) {
    // Each case starts without a user-dirs.dirs, or the one before it could supply the answer.
    fs::remove_all(config);
    if (!c.user_dirs.empty()) {
      fs::create_directories(config);
      std::ofstream(fs::path(config) / "user-dirs.dirs") << c.user_dirs;
    }
    // "CONFIG" in the table only marks the value as set; the real path replaces it here.
    const char* config_home = c.config_home ? config.c_str() : nullptr;
    // "~/Bilder" becomes the home path followed by "/Bilder"; other values are compared as
    // written.
    const std::string want = c.dir[0] == '~' ? home + c.dir.substr(1) : c.dir;
    EXPECT_EQ(PicturesDirectory(c.variable, config_home, home.c_str()), want) << c.user_dirs;
  }
  // Without XDG_CONFIG_HOME the file is looked for in ~/.config.
  fs::create_directories(work_ / "home" / ".config");
  std::ofstream(work_ / "home" / ".config" / "user-dirs.dirs")
      << "XDG_PICTURES_DIR=\"$HOME/Images\"\n";
  // A relative configuration directory is passed over just like an unset one, so the file under
  // home still answers.
  EXPECT_EQ(PicturesDirectory(nullptr, "relative", home.c_str()), home + "/Images");
  EXPECT_EQ(PicturesDirectory(nullptr, nullptr, nullptr), "");
  // An absolute variable is enough by itself, with no home directory known.
  EXPECT_EQ(PicturesDirectory("/srv/shots", nullptr, nullptr), "/srv/shots");
}

}  // namespace
}  // namespace qv
