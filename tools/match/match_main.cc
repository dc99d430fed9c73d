// quorvinta-match: two players over a series of games, for measuring the engine's strength.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/match/match.h"

// Turns the command line into options, hands them to RunMatch and prints its totals to stdout,
// keeping progress and errors on stderr; options that cannot be parsed end the run with status 2.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = qv::match::ParseArguments(args, error);
  if (!options) {
    std::fprintf(stderr, "quorvinta-match: %s\n%s", error.c_str(), qv::match::kUsage);
    return 2;
  }
  if (options->help) {
    std::fputs(qv::match::kUsage, stdout);
    return 0;
  }
  const bool progress = isatty(STDERR_FILENO) != 0;
  const qv::match::MatchTotals totals = qv::match::RunMatch(
      *options, [&](int index, const qv::match::GameRecord&, const qv::match::MatchTotals& t) {
        if (progress) {
          std::fprintf(stderr, "\rgame %d/%d: wins %d, draws %d, losses %d ", index + 1,
                       options->games, t.wins, t.draws, t.losses);
        }
      });
  // The progress text ends without a newline, so it is erased here before the summary is printed.
  if (progress) std::fprintf(stderr, "\r\033[K");
  std::fputs(qv::match::Summary(*options, totals).c_str(), stdout);
  return 0;
}
