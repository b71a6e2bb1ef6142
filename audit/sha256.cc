/*
 * Writes a digest as text high nibble first, so byte 0x0A becomes "0a", and hashes a whole buffer
 * through one short-lived object.
 */
#include "audit/sha256.h"

namespace velmaris {

std::string HexDigest(const Sha256::Digest& digest) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * digest.size());
  for (unsigned char byte : digest) {
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0F];
  }
  return text;
}

Sha256::Digest Sha256::Of(const void* data, std::size_t n) {
  Sha256 sha;
  sha.Update(data, n);
  return sha.Finish();
}

}  // namespace velmaris
