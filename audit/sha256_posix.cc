/*
 * Keeps one libcrypto digest context per object: the constructor starts it, Update feeds it and
 * Finish closes it, each turning a refusal into std::runtime_error.
 */
#include <openssl/evp.h>

#include <limits>
#include <stdexcept>

#include "audit/sha256.h"

namespace velmaris {

struct Sha256::State {
  EVP_MD_CTX* m_Context = nullptr;
  ~State() { EVP_MD_CTX_free(m_Context); }
};

Sha256::Sha256() : m_State(new State) {
  m_State->m_Context = EVP_MD_CTX_new();
  // A throw here still frees the context: m_State is already constructed, so its destructor runs.
  if (m_State->m_Context == nullptr ||
      EVP_DigestInit_ex(m_State->m_Context, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 is not available from libcrypto");
  }
}

Sha256::~Sha256() = default;

void Sha256::Update(const void* data, std::size_t n) {
  // Empty input adds nothing to the digest, so data may be null when n is 0.
  if (n == 0) return;
  if (EVP_DigestUpdate(m_State->m_Context, data, n) != 1) {
    throw std::runtime_error("SHA-256: libcrypto refused the data");
  }
}

Sha256::Digest Sha256::Finish() {
  Digest digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(m_State->m_Context, digest.data(), &length) != 1 ||
      length != digest.size()) {
    throw std::runtime_error("SHA-256: libcrypto gave no digest");
  }
  return digest;
}

}  // namespace velmaris
