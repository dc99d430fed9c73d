#include "remote/game_code.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(GameCode, MadeFromSixtyBitsHighestFirst) {
  EXPECT_EQ(MakeGameCode(0), "000000000000");
  EXPECT_EQ(MakeGameCode((std::uint64_t{1} << 60) - 1), "ZZZZZZZZZZZZ");
  EXPECT_EQ(MakeGameCode((std::uint64_t{1} << 55) | 31), "10000000000Z");
  // The bits above the sixty are not used.
  EXPECT_EQ(MakeGameCode(~std::uint64_t{0}), "ZZZZZZZZZZZZ");
  EXPECT_EQ(MakeGameCode(0x0123456789abcdefULL & ((std::uint64_t{1} << 60) - 1)),
            MakeGameCode(0x0123456789abcdefULL));
}

TEST(GameCode, ShownInGroupsOfFour) {
  EXPECT_EQ(FormatGameCode("0123456789AB"), "QV-0123-4567-89AB");
}

TEST(GameCode, ReadBackLeniently) {
  struct Case {
    const char* text;
    const char* normal;  // nullptr: not a code
  };
  const Case cases[] = {
      {"QV-0123-4567-89AB", "0123456789AB"},
      {"qv-0123-4567-89ab", "0123456789AB"},
      {"  QV 0123 4567 89AB ", "0123456789AB"},
      {"0123456789AB", "0123456789AB"},
      {"O123-4567-89AB", "0123456789AB"},
      {"QV-ZIL1-0000-0000", "Z11100000000"},
      {"QV--01-23-45-67-89-AB--", "0123456789AB"},
      // Twelve symbols that begin with QV are the code itself; fourteen lose the prefix.
      {"QVAB-1234-5678", "QVAB12345678"},
      {"QV-QVAB-1234-5678", "QVAB12345678"},
      {"QV-0123-4567-89AU", nullptr},
      {"QV-0123-4567-89A", nullptr},
      {"QV-0123-4567-89ABC", nullptr},
      {"XY-0123-4567-89AB", nullptr},
      {"0123456789AB0123456789AB", nullptr},
      {"QV-0123-4567-89A_", nullptr},
      {"QV-0123-4567-89A\xc3\xa9", nullptr},
      {"", nullptr},
      {"QV", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<std::string> normal = ReadGameCode(c.text);
    if (c.normal == nullptr) {
      EXPECT_FALSE(normal) << c.text;
    } else {
      EXPECT_EQ(normal, std::optional<std::string>(c.normal)) << c.text;
    }
  }
}

TEST(GameCode, EveryCodeReadsBackAsShown) {
  std::uint64_t bits = 0x9e3779b97f4a7c15ULL;
  for (int i = 0; i < 200; ++i) {
    bits = bits * 6364136223846793005ULL + 1442695040888963407ULL;
    const std::string code = MakeGameCode(bits);
    EXPECT_EQ(ReadGameCode(FormatGameCode(code)), code);
  }
}

// Figures for other programs of the protocol to check their derivation against.
TEST(GameCode, DerivedIdAndKey) {
  const CodeKeys keys = DeriveCodeKeys("0123456789AB");
  EXPECT_EQ(keys.game_id, "b6f904043df31a06d74ff34c1ee1acd9");
  EXPECT_EQ(Hex(keys.code_key), "478677f39c1f802eced37ba5c94acd23cc8b7d181e9c50e80ca0886ea6e80901");
  EXPECT_NE(DeriveCodeKeys("0123456789AC").game_id, keys.game_id);
}

TEST(GameCode, Topics) {
  const std::string id = "b6f904043df31a06d74ff34c1ee1acd9";
  EXPECT_EQ(GameTopic(id, Side::kHost), "quorvinta/1/b6f904043df31a06d74ff34c1ee1acd9/h");
  EXPECT_EQ(GameTopic(id, Side::kGuest), "quorvinta/1/b6f904043df31a06d74ff34c1ee1acd9/g");
  EXPECT_EQ(TopicSide(GameTopic(id, Side::kGuest), id), Side::kGuest);
  EXPECT_EQ(TopicSide(GameTopic(id, Side::kHost), id), Side::kHost);
  for (const char* other : {"quorvinta/1/b6f904043df31a06d74ff34c1ee1acd9/x",
                            "quorvinta/1/b6f904043df31a06d74ff34c1ee1acd8/h",
                            "quorvinta/2/b6f904043df31a06d74ff34c1ee1acd9/h", ""}) {
    EXPECT_FALSE(TopicSide(other, id)) << other;
  }
}

}  // namespace
}  // namespace qv
