// The SecureArchive reader over any bytes, through a schema that uses every
// type code (fuzz_node.h). Beyond not crashing: whatever loads must save,
// and what it saves must load back and save to the very same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_node.h"
#include "host/persistence/secure_archive.h"

namespace {

std::vector<unsigned char> Save(FuzzNode& node) {
  std::vector<unsigned char> bytes;
  SecureArchive out(bytes, kModeSave);
  if (node.Archive(out) != 1) std::abort();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::vector<unsigned char> buffer(data, data + size);
  FuzzNode node;
  SecureArchive in(buffer, kModeLoad);
  if (node.Archive(in) != 1) {
    if (!node.LastError().IsSet()) std::abort();  // a failure must say why
    return 0;
  }
  if (in.Position() > buffer.size()) std::abort();

  std::vector<unsigned char> first = Save(node);
  FuzzNode again;
  SecureArchive back(first, kModeLoad);
  if (again.Archive(back) != 1 || back.Position() != first.size()) std::abort();
  if (Save(again) != first) std::abort();
  return 0;
}
