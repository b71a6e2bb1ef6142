// The fuzz build skips the method file's checksum so that mutations reach
// the structure behind it. Where the checksum is checked (the ordinary and
// sanitizer builds that replay the corpora, and valgrind), the method
// targets give each input a matching checksum first, so that a replayed
// input takes the same road through the loader in every build. An input
// too short for a header and a checksum is left as it is.
#ifndef VELMARIS_FUZZ_RESEAL_H_
#define VELMARIS_FUZZ_RESEAL_H_

#include <string>
#include <utility>

#include "tests/support/reseal.h"

inline std::string Resealed(std::string file) {
#if !defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
  return test_support::Resealed(std::move(file));
#else
  return file;
#endif
}

#endif  // VELMARIS_FUZZ_RESEAL_H_
