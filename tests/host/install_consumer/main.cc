// Uses the installed umbrella header and both libraries: a default method
// goes into a buffer and comes back equal.
#include <cstdio>
#include <vector>

#include "velmaris.h"

int main() {
  CVelMarisMethod saved;
  std::vector<unsigned char> bytes;
  SecureArchive out(bytes, kModeSave);
  saved.Serialize(out);
  CVelMarisMethod loaded;
  SecureArchive in(bytes, kModeLoad);
  loaded.Serialize(in);
  if (bytes.empty() || !(loaded == saved)) {
    std::fprintf(stderr, "installed libraries do not round-trip a method\n");
    return 1;
  }
  return 0;
}
