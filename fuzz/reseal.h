// The fuzz build skips the method file's checksum so that mutations reach
// the structure behind it. Where the checksum is checked (the ordinary and
// sanitizer builds that replay the corpora, and valgrind), the method
// targets give each input a matching checksum first, so that a replayed
// input takes the same road through the loader in every build.
#ifndef VELMARIS_FUZZ_RESEAL_H_
#define VELMARIS_FUZZ_RESEAL_H_

#include <cstdint>
#include <string>

#include "host/persistence/crc32c.h"

inline std::string Resealed(std::string file) {
#if !defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
  // magic and version (12 bytes) before the object, CRC-32C (4) after it
  if (file.size() >= 16) {
    const std::size_t body = file.size() - 4;
    const std::uint32_t crc = velmaris::crc32c::Value(file.data(), body);
    for (int i = 0; i < 4; ++i) {
      file[body + static_cast<std::size_t>(i)] = static_cast<char>(crc >> (8 * i));
    }
  }
#endif
  return file;
}

#endif  // VELMARIS_FUZZ_RESEAL_H_
