// quorvinta-remote-load: remote games at once through one broker, for measuring it.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/remote_load/remote_load.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = qv::remote_load::ParseArguments(args, error);
  if (!options) {
    std::fprintf(stderr, "quorvinta-remote-load: %s\n%s", error.c_str(), qv::remote_load::kUsage);
    return 2;
  }
  if (options->help) {
    std::fputs(qv::remote_load::kUsage, stdout);
    return 0;
  }
  const qv::remote_load::LoadResult result = qv::remote_load::RunLoad(*options);
  if (!result.error.empty()) {
    std::fprintf(stderr, "quorvinta-remote-load: %s\n", result.error.c_str());
    return 1;
  }
  std::fputs(qv::remote_load::Summary(*options, result).c_str(), stdout);
  return result.Clean() ? 0 : 1;
}
