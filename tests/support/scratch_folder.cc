/*
 * Derives the folder's name from the running test's suite and test name, keeps it to ASCII
 * letters, digits, '_' and '-', and leaves creation to Make.
 */
#include "tests/support/scratch_folder.h"

#include <string>

#include "gtest/gtest.h"

namespace test_support {

ScratchFolder::ScratchFolder() {
  const ::testing::TestInfo* info =
      ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = "velmaris_";
  if (info != nullptr) {
    name += std::string(info->test_suite_name()) + "_" + info->name();
  }
  // Parameterised names carry '/', and Windows keeps paths short.
  for (char& c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!plain) c = '_';
  }
  // Cut before Make adds the random digits, so shortened names still differ.
  if (name.size() > 80) name.resize(80);
  Make(::testing::TempDir(), name + "_");
}

}  // namespace test_support
