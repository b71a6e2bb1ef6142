// Writes the benchmarks' method with a chosen number of gradient entries to
// a method file, for measuring the tool on methods of any size
// (scripts/tool-bench.sh):  velmaris_make_method ROWS FILE
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_fixture.h"
#include "method/velmaris_method.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: velmaris_make_method ROWS FILE\n");
    return 2;
  }
  const long rows = std::strtol(argv[1], nullptr, 10);
  if (rows < 0 || rows > 100000000) {
    std::fprintf(stderr, "velmaris_make_method: ROWS out of range\n");
    return 2;
  }
  bench::ConfigureWholeLine();
  CVelMarisMethod method = bench::MethodWithEntries(static_cast<int>(rows));
  if (method.PutMethodToDiskFile(argv[2]) != 1) {
    std::fprintf(stderr, "velmaris_make_method: cannot write %s\n", argv[2]);
    return 3;
  }
  return 0;
}
