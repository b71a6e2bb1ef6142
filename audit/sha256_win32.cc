/*
 * Computes the digest through CNG: the constructor opens the SHA-256 provider and creates a hash
 * object on it, Update feeds that object and Finish takes the result. A negative NTSTATUS from one
 * of these calls goes to Fail, which throws with the call's name and the status in hex.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>
#include <string>

#include "audit/sha256.h"

namespace velmaris {

namespace {

[[noreturn]] void Fail(const char* what, NTSTATUS status) {
  char code[16];
  static const char kHex[] = "0123456789ABCDEF";
  unsigned long value = static_cast<unsigned long>(status);
  // Goes from the highest nibble down and keeps leading zeros, so the code has eight digits:
  // 0xC0000008 is shifted by 28 first, which gives C.
  for (int i = 7; i >= 0; --i) {
    code[7 - i] = kHex[(value >> (4 * i)) & 0xF];
  }
  code[8] = '\0';
  throw std::runtime_error(std::string("SHA-256: CNG ") + what +
                           " failed (status 0x" + code + ")");
}

}  // namespace

struct Sha256::State {
  BCRYPT_ALG_HANDLE m_Algorithm = nullptr;
  BCRYPT_HASH_HANDLE m_Hash = nullptr;
  ~State() {
    // The hash goes before the provider it was created on; the null checks cover a constructor
    // that threw halfway.
    if (m_Hash != nullptr) BCryptDestroyHash(m_Hash);
    if (m_Algorithm != nullptr) BCryptCloseAlgorithmProvider(m_Algorithm, 0);
  }
};

Sha256::Sha256() : m_State(new State) {
  NTSTATUS status = BCryptOpenAlgorithmProvider(
      &m_State->m_Algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  if (status < 0) Fail("BCryptOpenAlgorithmProvider", status);
  // With no object buffer CNG keeps the hash object's memory itself.
  status = BCryptCreateHash(m_State->m_Algorithm, &m_State->m_Hash, nullptr, 0,
                            nullptr, 0, 0);
  if (status < 0) Fail("BCryptCreateHash", status);
}

Sha256::~Sha256() = default;

void Sha256::Update(const void* data, std::size_t n) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  // BCryptHashData takes a ULONG count: larger inputs go in pieces.
  while (n > 0) {
    // At most 1 GiB per call: an n of 0x50000000 goes as 0x40000000, then 0x10000000.
    const ULONG piece = n > 0x40000000u ? 0x40000000u : static_cast<ULONG>(n);
    NTSTATUS status = BCryptHashData(
        m_State->m_Hash, const_cast<PUCHAR>(bytes), piece, 0);
    if (status < 0) Fail("BCryptHashData", status);
    bytes += piece;
    n -= piece;
  }
}

Sha256::Digest Sha256::Finish() {
  Digest digest{};
  NTSTATUS status = BCryptFinishHash(m_State->m_Hash, digest.data(),
                                     static_cast<ULONG>(digest.size()), 0);
  if (status < 0) Fail("BCryptFinishHash", status);
  return digest;
}

}  // namespace velmaris
