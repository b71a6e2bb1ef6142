// Shared pieces of the reliability sweeps: a configuration scope, a scratch
// folder on the real file system, file bytes, the process's open
// descriptors, and the envelope of a method file (so that a test can damage
// the body and seal it again with a valid checksum).
#ifndef VELMARIS_TESTS_RELIABILITY_RELIABILITY_FIXTURE_H_
#define VELMARIS_TESTS_RELIABILITY_RELIABILITY_FIXTURE_H_

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host/persistence/crc32c.h"
#include "host/configuration/memory_registry.h"
#include "host/configuration/registry_backend.h"
#include "tests/support/open_handles.h"

namespace reliability {

// Installs a backend for the life of the scope.
class RegistryScope {
 public:
  explicit RegistryScope(std::shared_ptr<velmaris::RegistryBackend> backend =
                             std::make_shared<velmaris::MemoryRegistry>())
      : m_Previous(velmaris::SetRegistryBackend(std::move(backend))) {}
  ~RegistryScope() { velmaris::SetRegistryBackend(m_Previous); }
  RegistryScope(const RegistryScope&) = delete;
  RegistryScope& operator=(const RegistryScope&) = delete;

 private:
  std::shared_ptr<velmaris::RegistryBackend> m_Previous;
};

// Descriptors or handles the process holds now (tests/support/open_handles.h).
inline int OpenDescriptors() { return test_support::OpenHandleCount(); }

// magic (8) + version (4) before the object, CRC-32C (4) after it.
constexpr std::size_t kHeaderBytes = 12;
constexpr std::size_t kChecksumBytes = 4;

inline std::string Le32(std::uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                     static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// A method file's object bytes.
inline std::string Body(const std::string& file) {
  return file.substr(kHeaderBytes, file.size() - kHeaderBytes - kChecksumBytes);
}

// The file of `header` and `body` with a checksum that matches them.
inline std::string Seal(const std::string& header, const std::string& body) {
  std::string file = header + body;
  return file + Le32(velmaris::crc32c::Value(file.data(), file.size()));
}

}  // namespace reliability

#endif  // VELMARIS_TESTS_RELIABILITY_RELIABILITY_FIXTURE_H_
