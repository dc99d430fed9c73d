// A file error names its file to whoever listens, while the game's own report sees the code only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"

namespace qv {
namespace {

TEST(FileNoteTest, AFailedOpenNamesTheFileBeforeTheReportRuns) {
  ErrorReporter errors;
  std::vector<std::string> heard;
  errors.SetFileNote([&](int code, const std::string& name) {
    heard.push_back(std::to_string(code) + " " + name);
  });
  errors.SetHandler([&](int code) { heard.push_back("report " + std::to_string(code)); });

  RandomAccessFile colors(errors);
  EXPECT_FALSE(colors.Open("no-such-directory/QUORVINT.CLR"));
  TextInput setup(errors);
  EXPECT_FALSE(setup.Open("NO-SUCH.QBS"));
  TextOutput save(errors);
  EXPECT_FALSE(save.Open("no-such-directory/SAVEGAME.QRV"));
  EXPECT_EQ(heard, (std::vector<std::string>{"76 no-such-directory/QUORVINT.CLR", "report 76",
                                             "53 NO-SUCH.QBS", "report 53",
                                             "76 no-such-directory/SAVEGAME.QRV", "report 76"}));
}

}  // namespace
}  // namespace qv
