/*
 * Checks where the program keeps its data and how it gets there. UserDataDirectory is tested as a
 * plain table of its two inputs, while EnterDataDirectory changes the current directory of the
 * whole process, so the fixture gives its tests a fresh directory and afterwards returns to the
 * old one.
 */
#include "app/data_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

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
    // Exactly one of the two is filled: with no XDG value and the relative home "home", the
    // directory is empty and the error is not.
    EXPECT_EQ(error.empty(), !c.dir.empty()) << error;
  }
}

class EnterDataDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = fs::current_path();
    // Made absolute, since a relative path would point elsewhere once a test has changed
    // directory.
    work_ = fs::absolute(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(work_);
    fs::create_directories(work_);
  }
  void TearDown() override {
    // Comes first because a test may end inside work_, which is about to be deleted.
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

}  // namespace
}  // namespace qv
