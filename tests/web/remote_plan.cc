// The remote games of the browser tests, planned as the desktop's are (tests/remote):
//   remote_plan TYPE DIR MQTT_URL
// writes into DIR the files a hosting side starts from (files/QUORVINT.TMP and files/SHORT.QBS)
// and the scripts of the host, of the guest and of both sides on one mouse (host.script,
// guest.script, local.script), and the guest's from turn 3 on and the host's from turn 4 on,
// for a side that comes back to the game then (guest-from-3.script, host-from-4.script). TYPE is
// standard, multi or three. The host's script talks to MQTT_URL; the page's sides take their broker
// from the page's address instead.
#include "remote/remote_plan.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  using namespace qv;
  using namespace qv::testing;
  if (argc != 4) {
    std::fputs("usage: remote_plan standard|multi|three DIR MQTT_URL\n", stderr);
    return 2;
  }
  const std::string type_name = argv[1];
  GameType type = GameType::kStandard;
  if (type_name == "multi") {
    type = GameType::kMultiLevel;
  } else if (type_name == "three") {
    type = GameType::kThreeLevel;
  } else if (type_name != "standard") {
    std::fprintf(stderr, "remote_plan: no game type '%s'\n", type_name.c_str());
    return 2;
  }
  const fs::path dir = argv[2];
  const PlannedGame game = PlanGame(type);
  WriteFixture(dir / "files", game);
  std::ofstream(dir / "host.script") << ScriptFor(game, Role::kHost, argv[3]);
  std::ofstream(dir / "guest.script") << ScriptFor(game, Role::kGuest, argv[3]);
  std::ofstream(dir / "local.script") << ScriptFor(game, Role::kLocal, "");
  std::ofstream(dir / "guest-from-3.script") << ScriptFor(game, Role::kGuest, argv[3], 3);
  std::ofstream(dir / "host-from-4.script") << ScriptFor(game, Role::kHost, argv[3], 4);
  return 0;
}
