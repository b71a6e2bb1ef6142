// Load, save, load again: whatever a method file gives a fresh method must
// survive being saved and loaded, with no value lost or changed. The stored
// bytes of the two loads are compared (bit for bit, so -0.0 and NaN
// payloads count). The same again through Serialize.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/method_mutator.h"
#include "fuzz/reseal.h"
#include "host/persistence/file_io.h"
#include "host/configuration/memory_registry.h"
#include "host/configuration/registry_backend.h"
#include "host/persistence/secure_archive.h"
#include "method/velmaris_method.h"
#include "tests/support/memory_file_io.h"
#include "tests/support/sample_methods.h"

namespace {

std::shared_ptr<MemoryFileIo> g_io;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  velmaris::SetRegistryBackend(std::make_shared<velmaris::MemoryRegistry>());
  g_io = std::make_shared<MemoryFileIo>();
  velmaris::SetFileIo(g_io);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  g_io->Files().clear();
  g_io->Put("in.vmm",
            Resealed(std::string(reinterpret_cast<const char*>(data), size)));
  CVelMarisMethod first;
  if (first.GetMethodFromDiskFile("in.vmm") != 1) return 0;
  const std::vector<unsigned char> first_bytes =
      sample_methods::StoredBytes(first);

  if (first.PutMethodToDiskFile("out.vmm") != 1) std::abort();
  CVelMarisMethod second;
  if (second.GetMethodFromDiskFile("out.vmm") != 1) std::abort();
  if (sample_methods::StoredBytes(second) != first_bytes) std::abort();
  // Saving what was just loaded gives the file that was loaded.
  const std::string file = g_io->Get("out.vmm");
  if (second.PutMethodToDiskFile("again.vmm") != 1) std::abort();
  if (g_io->Get("again.vmm") != file) std::abort();

  std::vector<unsigned char> archived = first_bytes;
  CVelMarisMethod third;
  SecureArchive in(archived, kModeLoad);
  third.Serialize(in);
  if (in.Position() != archived.size()) std::abort();
  if (sample_methods::StoredBytes(third) != first_bytes) std::abort();
  if (g_io->OpenHandles() != 0) std::abort();
  return 0;
}
