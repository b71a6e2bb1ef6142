// SHA-256 (FIPS 180-4) from the platform's own well-kept implementation:
// OpenSSL's libcrypto on POSIX systems (sha256_posix.cc), CNG in the
// operating system on Windows (sha256_win32.cc). Nothing here computes a
// digest by itself; this header is the one seam the audit code hashes
// through.
//
// Feed bytes with Update in as many pieces as is convenient, then take the
// digest once with Finish; the object is then spent. A platform that
// cannot give a digest (a libcrypto without SHA-256, a CNG provider that
// does not open) throws std::runtime_error with the platform's reason.
// Not thread-safe; one object per digest.
#ifndef VELMARIS_AUDIT_SHA256_H_
#define VELMARIS_AUDIT_SHA256_H_

#include <array>
#include <cstddef>
#include <memory>
#include <string>

namespace velmaris {

class Sha256 {
 public:
  static constexpr std::size_t kDigestBytes = 32;
  using Digest = std::array<unsigned char, kDigestBytes>;

  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(const void* data, std::size_t n);
  void Update(const std::string& bytes) { Update(bytes.data(), bytes.size()); }
  Digest Finish();

  static Digest Of(const void* data, std::size_t n);
  static Digest Of(const std::string& bytes) {
    return Of(bytes.data(), bytes.size());
  }

 private:
  struct State;
  std::unique_ptr<State> m_State;
};

// The 64 lower-case hex digits of a digest.
std::string HexDigest(const Sha256::Digest& digest);

}  // namespace velmaris

#endif  // VELMARIS_AUDIT_SHA256_H_
