// Whole files as bytes, for tests, benchmarks and seed writers that put a
// file on disk byte for byte or read one back to compare it exactly.
//
// Paths are UTF-8 (std::filesystem::u8path), so a name with non-ASCII
// characters means the same file on every platform. Nothing is translated:
// no line ends, no code page. A file that cannot be read reads as empty
// through the one-argument form; the two-argument form says so.
//
// Header-only and free of the test framework, so that bench/ and fuzz/ can
// use it; thread-safe as far as the files are.
#ifndef VELMARIS_TESTS_SUPPORT_FILE_BYTES_H_
#define VELMARIS_TESTS_SUPPORT_FILE_BYTES_H_

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace test_support {

// Fills `bytes` with the whole file; false (and `bytes` empty) when it does
// not open or a read fails.
inline bool ReadBytes(const std::string& path, std::string* bytes) {
  bytes->clear();
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in),
                std::istreambuf_iterator<char>());
  if (in.bad()) {
    bytes->clear();
    return false;
  }
  return true;
}

// The whole file, or empty when it cannot be read.
inline std::string ReadBytes(const std::string& path) {
  std::string bytes;
  ReadBytes(path, &bytes);
  return bytes;
}

// The same as unsigned bytes, the form the archive and file classes take.
inline std::vector<unsigned char> ReadByteVector(const std::string& path) {
  const std::string bytes = ReadBytes(path);
  return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

// Creates or truncates `path` and writes `size` bytes; false when it cannot
// be opened or a write fails.
inline bool WriteBytes(const std::string& path, const void* data,
                       std::size_t size) {
  std::ofstream out(std::filesystem::u8path(path),
                    std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(static_cast<const char*>(data),
            static_cast<std::streamsize>(size));
  out.close();
  return !out.fail();
}

inline bool WriteBytes(const std::string& path, const std::string& bytes) {
  return WriteBytes(path, bytes.data(), bytes.size());
}

inline bool WriteBytes(const std::string& path,
                       const std::vector<unsigned char>& bytes) {
  return WriteBytes(path, bytes.data(), bytes.size());
}

}  // namespace test_support

#endif  // VELMARIS_TESTS_SUPPORT_FILE_BYTES_H_
