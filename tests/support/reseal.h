// A method file's envelope for tests and fuzz targets that damage a file on
// purpose: the header in front of the object (SecureFile::kBodyOffset
// bytes: magic and version), the CRC-32C of every byte before it behind.
// Resealing gives a damaged file a checksum that matches its bytes again,
// so that the damage is met by the loader's walk over the object rather
// than by the file check in front of it.
//
//   std::string bytes = ReadBytes(path);
//   bytes[offset] ^= 0x01;
//   WriteBytes(path, test_support::Resealed(bytes));
//
// Header-only and free of the test framework (fuzz/reseal.h uses it).
#ifndef VELMARIS_TESTS_SUPPORT_RESEAL_H_
#define VELMARIS_TESTS_SUPPORT_RESEAL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/persistence/crc32c.h"
#include "host/persistence/secure_file.h"

namespace test_support {

// The header in front of the object and the checksum behind it.
constexpr std::size_t kHeaderBytes =
    static_cast<std::size_t>(SecureFile::kBodyOffset);
constexpr std::size_t kChecksumBytes = sizeof(std::uint32_t);

// `value` as the file stores it, least significant byte first.
inline std::string Le32(std::uint32_t value) {
  return std::string{static_cast<char>(value), static_cast<char>(value >> 8),
                     static_cast<char>(value >> 16),
                     static_cast<char>(value >> 24)};
}

// `file` with its last kChecksumBytes replaced by the CRC-32C of every byte
// before them. A file too short to hold a header and a checksum comes back
// unchanged: there is no checksum to put right.
template <typename Bytes>
Bytes Resealed(Bytes file) {
  if (file.size() < kHeaderBytes + kChecksumBytes) return file;
  const std::size_t at = file.size() - kChecksumBytes;
  const std::uint32_t crc = velmaris::crc32c::Value(file.data(), at);
  for (std::size_t i = 0; i < kChecksumBytes; ++i) {
    file[at + i] =
        static_cast<typename Bytes::value_type>((crc >> (8 * i)) & 0xFF);
  }
  return file;
}

// The object bytes between header and checksum; empty when `file` is too
// short to hold both.
inline std::string Body(const std::string& file) {
  if (file.size() < kHeaderBytes + kChecksumBytes) return std::string();
  return file.substr(kHeaderBytes,
                     file.size() - kHeaderBytes - kChecksumBytes);
}

// The file made of `header` and `body`, with a checksum that matches them.
inline std::string Sealed(const std::string& header, const std::string& body) {
  std::string file = header + body;
  return file + Le32(velmaris::crc32c::Value(file.data(), file.size()));
}

}  // namespace test_support

#endif  // VELMARIS_TESTS_SUPPORT_RESEAL_H_
