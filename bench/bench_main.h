#pragma once

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace qv {

// The main program of a benchmark: Google Benchmark's own options, and --markdown=FILE, which
// also writes the reporter's table of figures to FILE.
template <typename Reporter>
int RunBenchmarks(int argc, char** argv, void (*register_benchmarks)()) {
  std::string markdown;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--markdown=", 0) == 0) {
      markdown = arg.substr(11);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  register_benchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (!markdown.empty()) {
    std::ofstream out(markdown);
    out << reporter.Markdown();
    if (!out) return 1;
  }
  return 0;
}

}  // namespace qv
