// The fixture of the hostile-target sweeps: an old method saved in a
// scratch folder, a larger new one to save over it, and the check that a
// refused save changed nothing on disk.
#ifndef VELMARIS_TESTS_RELIABILITY_HOSTILE_TARGET_FIXTURE_H_
#define VELMARIS_TESTS_RELIABILITY_HOSTILE_TARGET_FIXTURE_H_

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "method/velmaris_method.h"
#include "tests/reliability/reliability_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/sample_methods.h"
#include "tests/support/scratch_folder.h"

class HostileTargetTest : public ::testing::Test {
 protected:
  HostileTargetTest()
      : m_Target(m_Scratch.File("method.vmm")),
        m_Old(sample_methods::Edited(2)),
        m_New(sample_methods::Edited(200)) {
    EXPECT_EQ(m_Old.PutMethodToDiskFile(m_Target), 1);
    m_OldBytes = test_support::ReadBytes(m_Target);
  }

  void ExpectUnchanged() {
    EXPECT_TRUE(test_support::ReadBytes(m_Target) == m_OldBytes);
    EXPECT_EQ(m_Scratch.Names(), std::vector<std::string>{"method.vmm"});
  }

  reliability::RegistryScope m_Registry;
  test_support::ScratchFolder m_Scratch;
  std::string m_Target;
  CVelMarisMethod m_Old;
  CVelMarisMethod m_New;
  std::string m_OldBytes;
};

#endif  // VELMARIS_TESTS_RELIABILITY_HOSTILE_TARGET_FIXTURE_H_
