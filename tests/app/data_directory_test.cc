#include "app/data_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(UserDataDirectoryTest, FollowsTheXdgRules) {
  struct Case {
    const char* xdg;
    const char* home;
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
    EXPECT_EQ(error.empty(), !c.dir.empty()) << error;
  }
}

class EnterDataDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = fs::current_path();
    work_ = fs::absolute(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(work_);
    fs::create_directories(work_);
  }
  void TearDown() override {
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
    const std::string path = c.name.empty() ? "" : (work_ / c.name).string();
    EXPECT_EQ(WriteRefusal(path), c.refusal) << "'" << c.name << "'";
  }
  // A relative name is taken in the current directory.
  fs::current_path(work_);
  EXPECT_EQ(WriteRefusal("new"), "");
  EXPECT_EQ(WriteRefusal("missing/new"), "No such file or directory");
  fs::current_path(start_);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(work_)) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"old"});
  std::ifstream old(work_ / "old");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "kept");
}

}  // namespace
}  // namespace qv
