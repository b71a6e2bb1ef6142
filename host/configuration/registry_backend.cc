/*
 * Builds the typed values a backend exchanges, compares names, keeps each backend's last error,
 * and holds the one backend the whole process uses. Configuration calls get that backend from
 * CurrentRegistryBackend, which creates the platform's default if none is installed. Two separate
 * locks are at work: one per backend for its error text, one for the installed pointer.
 */
#include "host/configuration/registry_backend.h"

#include <mutex>
#include <utility>

#include "host/configuration/registry_default.h"

namespace velmaris {

RegistryValue RegistryValue::String(std::string text) {
  RegistryValue value;
  value.m_Type = Type::kString;
  value.m_Text = std::move(text);
  return value;
}

RegistryValue RegistryValue::Dword(std::uint32_t dword) {
  RegistryValue value;
  value.m_Type = Type::kDword;
  value.m_Dword = dword;
  return value;
}

RegistryValue RegistryValue::Binary(std::string bytes) {
  RegistryValue value;
  value.m_Type = Type::kBinary;
  value.m_Text = std::move(bytes);
  return value;
}

RegistryBackend::~RegistryBackend() = default;

std::vector<RegistryEntry> RegistryBackend::List() { return {}; }

std::string RegistryBackend::LastError() const {
  std::lock_guard<std::mutex> lock(m_ErrorMutex);
  return m_LastError;
}

void RegistryBackend::ClearError() {
  std::lock_guard<std::mutex> lock(m_ErrorMutex);
  m_LastError.clear();
}

void RegistryBackend::SetError(std::string message) {
  std::lock_guard<std::mutex> lock(m_ErrorMutex);
  m_LastError = std::move(message);
}

// Equal length turns the prefix test into equality: "Make" matches "MAKE", but "Make" and "Maker"
// differ at 4 against 5 bytes.
bool RegistryBackend::SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && StartsWithName(a, b);
}

bool RegistryBackend::StartsWithName(const std::string& text,
                                     const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char x = text[i];
    char y = prefix[i];
    // Folding by hand touches ASCII letters only, so the result does not depend on the C locale.
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

namespace {

std::mutex& BackendMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<RegistryBackend>& InstalledBackend() {
  static std::shared_ptr<RegistryBackend> backend;
  return backend;
}

}  // namespace

std::shared_ptr<RegistryBackend> SetRegistryBackend(
    std::shared_ptr<RegistryBackend> backend) {
  std::lock_guard<std::mutex> lock(BackendMutex());
  // Null when nothing was installed or used before.
  std::shared_ptr<RegistryBackend> previous = std::move(InstalledBackend());
  InstalledBackend() = std::move(backend);
  return previous;
}

std::shared_ptr<RegistryBackend> CurrentRegistryBackend() {
  std::lock_guard<std::mutex> lock(BackendMutex());
  std::shared_ptr<RegistryBackend>& backend = InstalledBackend();
  // Made under the lock, so two first callers share one default. The lock is not recursive:
  // building the default must not call back here. After a null backend is installed, the next call
  // builds a fresh default.
  if (!backend) backend = PlatformDefaultRegistry();
  return backend;
}

}  // namespace velmaris
