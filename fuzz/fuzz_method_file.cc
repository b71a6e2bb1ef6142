// A whole method file, any bytes, loaded into an edited method. Beyond not
// crashing: a load that fails leaves the method exactly as it was (its
// stored bytes unchanged), and a load that succeeds leaves a method that
// saves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/file_io.h"
#include "host/memory_registry.h"
#include "host/registry_backend.h"
#include "method/velmaris_method.h"
#include "tests/support/memory_file_io.h"
#include "tests/support/sample_methods.h"

namespace {

constexpr char kPath[] = "fuzz.vmm";
std::shared_ptr<MemoryFileIo> g_io;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  SetRegistryBackend(std::make_shared<MemoryRegistry>());
  g_io = std::make_shared<MemoryFileIo>();
  SetFileIo(g_io);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static CVelMarisMethod start = sample_methods::Edited(4);
  static const std::vector<unsigned char> start_bytes =
      sample_methods::StoredBytes(start);

  g_io->Files().clear();
  g_io->Put(kPath, std::string(reinterpret_cast<const char*>(data), size));
  CVelMarisMethod method(start);
  const int loaded = method.GetMethodFromDiskFile(kPath);
  if (loaded != 0 && loaded != 1) std::abort();
  if (loaded == 0) {
    if (sample_methods::StoredBytes(method) != start_bytes) std::abort();
  } else if (method.PutMethodToDiskFile("saved.vmm") != 1) {
    std::abort();
  }
  if (g_io->OpenHandles() != 0) std::abort();
  return 0;
}
