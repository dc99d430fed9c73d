// quorvinta-remote-load through a mosquitto of the test's own on loopback. No figure of time is
// checked: the machine running the tests may be busy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "remote/test_broker.h"
#include "support/read_all.h"

namespace qv {
namespace {

using testing::RunProgram;
using testing::TestBroker;

struct ToolRun {
  int status = -1;
  std::string output;
  std::map<std::string, std::string> fields;  // of the summary's "name: value" lines
};

// Runs the tool and splits each line of its log at the first colon: "moves: 400 of 400" becomes
// fields["moves"] = "400 of 400". Lines without a colon are skipped, a name with nothing after it
// gets an empty value, and a repeated name keeps its last one.
ToolRun RunTool(const std::filesystem::path& dir, std::vector<std::string> args) {
  args.insert(args.begin(), QV_REMOTE_LOAD);
  const std::filesystem::path log = dir / "load.log";
  // An earlier run's log goes first, so that what is read back belongs to this run: the option
  // test makes eleven runs in one directory.
  std::filesystem::remove(log);
  ToolRun run;
  run.status = RunProgram(args, log);
  run.output = ReadAll(log);
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::size_t value = line.find_first_not_of(' ', colon + 1);
    run.fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
  }
  return run;
}

TEST(RemoteLoad, TwentyGamesPlayEveryMoveOnce) {
  TestBroker broker("load");
  ASSERT_TRUE(broker.Start());
  // The CPU time of any process is read as the broker's would be: the test's own will do.
  const ToolRun run = RunTool(broker.dir(), {"--broker=" + broker.Url(), "--games=20", "--moves=20",
                                             "--broker-pid=" + std::to_string(getpid())});
  // Stops here on failure, with the output shown, since at() below throws for a field the summary
  // lacks.
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.fields.at("games"), "20");
  EXPECT_EQ(run.fields.at("moves"), "400 of 400");
  EXPECT_EQ(run.fields.at("lost"), "0");
  EXPECT_EQ(run.fields.at("doubled"), "0");
  EXPECT_EQ(run.fields.at("refused"), "0");
  for (const char* figure : {"seconds", "moves/s", "latency p50 ms", "latency p99 ms",
                             "latency max ms", "tool cpu s", "broker cpu s"}) {
    ASSERT_TRUE(run.fields.count(figure)) << figure << " missing in\n" << run.output;
    EXPECT_GE(std::stod(run.fields.at(figure)), 0) << figure;
  }
  // This order holds however slow the machine is; a limit on any one figure would not.
  EXPECT_LE(std::stod(run.fields.at("latency p50 ms")), std::stod(run.fields.at("latency p99 ms")));
  EXPECT_LE(std::stod(run.fields.at("latency p99 ms")), std::stod(run.fields.at("latency max ms")));
}

TEST(RemoteLoad, SidesOnBothTopicsHearTheirOwnMovesBackAndCountThemApart) {
  TestBroker broker("load-both");
  ASSERT_TRUE(broker.Start());
  const ToolRun run = RunTool(broker.dir(), {"--broker=" + broker.Url(), "--games=5", "--moves=6",
                                             "--both-topics", "--nodelay"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.fields.at("moves"), "30 of 30");
  // 5 games of 6 moves are 30, and each comes back once to the side that sent it. These copies
  // must not turn up as doubled moves.
  EXPECT_EQ(run.fields.at("echoes"), "30");
  EXPECT_EQ(run.fields.at("doubled"), "0");
}

TEST(RemoteLoad, MovesTheBrokerDropsAreLostAndTheirGamesStall) {
  TestBroker broker("load-drop");
  // The guests may read but not publish: mosquitto acknowledges their moves and drops them.
  std::ofstream(broker.dir() / "drop.acl") << "pattern readwrite quorvinta/1/+/h\n"
                                              "pattern read quorvinta/1/+/g\n";
  // The temporary stream above has already closed drop.acl, so the broker finds it complete when
  // it starts.
  ASSERT_TRUE(
      broker.Start("listener {PORT} 127.0.0.1\nallow_anonymous true\nacl_file {DIR}/drop.acl\n"));
  const ToolRun run = RunTool(
      broker.dir(), {"--broker=" + broker.Url(), "--games=3", "--moves=4", "--timeout=0.5"});
  // Status 1 is a run that went ahead but lost moves, apart from 0 for a full run and 2 for
  // unusable options.
  ASSERT_EQ(run.status, 1) << run.output;
  // Each game's first move arrives; the guest's answer is lost, and the two after it wait for it.
  EXPECT_EQ(run.fields.at("moves"), "3 of 12");
  EXPECT_EQ(run.fields.at("lost"), "3");
  // The 12 moves are all accounted for: 3 arrived, 3 lost and 2 in each of the 3 games never
  // played.
  EXPECT_EQ(run.fields.at("unplayed"), "6");
  EXPECT_EQ(run.fields.at("doubled"), "0");
}

TEST(RemoteLoad, AnOptionItCannotUseIsStatusTwoWithOneLine) {
  const std::filesystem::path dir = std::filesystem::current_path();
  const std::string broker = "--broker=mqtt://127.0.0.1:1";
  // The first three cases each leave out one required option; the others spoil a value, add an
  // unknown option or give --moves no value.
  const std::vector<std::vector<std::string>> cases = {
      {"--games=2", "--moves=2"},
      {broker, "--moves=2"},
      {broker, "--games=2"},
      {"--broker=http://127.0.0.1", "--games=2", "--moves=2"},
      {broker, "--games=0", "--moves=2"},
      {broker, "--games=2", "--moves=two"},
      {broker, "--games=2", "--moves=2", "--rate=-1"},
      {broker, "--games=2", "--moves=2", "--broker-pid=0"},
      {broker, "--games=2", "--moves=2", "--colour=red"},
      {broker, "--games=2", "--moves"},
  };
  for (const std::vector<std::string>& args : cases) {
    const ToolRun run = RunTool(dir, args);
    EXPECT_EQ(run.status, 2) << args.back();
    // rfind from position 0 can match only at the start, so the error must open the output, with
    // the usage on a later line. Help, below, opens with the usage itself.
    EXPECT_EQ(run.output.rfind("quorvinta-remote-load: ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("\nusage: "), std::string::npos) << args.back();
  }
  const ToolRun help = RunTool(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.output.rfind("usage: ", 0), 0u);
}

}  // namespace
}  // namespace qv
