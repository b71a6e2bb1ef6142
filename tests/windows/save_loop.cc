// A saver to be killed: saves two different methods to one file in turn,
// forever, until the test that started it terminates it.
//
//   windows_save_loop <path>
//
// The two methods are sample_methods::Default() and Edited(200), built under
// an empty configuration, so the killing test can tell which one a file
// holds.
#include <cstdio>
#include <memory>
#include <string>

#include "host/configuration/memory_registry.h"
#include "host/configuration/registry_backend.h"
#include "tests/support/sample_methods.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: windows_save_loop <path>\n");
    return 2;
  }
  velmaris::SetRegistryBackend(std::make_shared<velmaris::MemoryRegistry>());
  CVelMarisMethod a = sample_methods::Default();
  CVelMarisMethod b = sample_methods::Edited(200);
  const std::string path = argv[1];
  for (unsigned i = 0;; ++i) {
    (void)(i % 2 == 0 ? b : a).PutMethodToDiskFile(path);
  }
}
