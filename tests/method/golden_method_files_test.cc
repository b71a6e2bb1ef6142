// The committed method files of tests/data/methods pin the stored form of
// whole methods: each loads and is written back byte for byte, through the
// disk file, through the file's bytes in memory and through an archive (the
// same body without the envelope). A
// change of the stored form fails here; the files are never remade to pass.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/persistence/secure_archive.h"
#include "method/velmaris_method.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace {

using test_support::ReadBytes;
using test_support::ScratchFolder;

// The envelope around the body: magic and version before, CRC-32C after.
constexpr std::size_t kHeaderBytes = 12;
constexpr std::size_t kChecksumBytes = 4;

class GoldenMethodFileTest : public ::testing::TestWithParam<const char*> {
 protected:
  std::string Path() const {
    return std::string(VELMARIS_TEST_DATA_DIR) + "/methods/" + GetParam() + ".vmm";
  }
};

TEST_P(GoldenMethodFileTest, LoadsAndIsWrittenBackByteForByte) {
  const std::string stored = ReadBytes(Path());
  ASSERT_GT(stored.size(), kHeaderBytes + kChecksumBytes) << Path();
  CVelMarisMethod method;
  ASSERT_EQ(method.GetMethodFromDiskFile(Path()), 1);

  ScratchFolder folder;
  const std::string again = folder.File("again.vmm");
  ASSERT_EQ(method.PutMethodToDiskFile(again), 1);
  EXPECT_TRUE(ReadBytes(again) == stored) << GetParam() << ": the stored form changed";

  std::vector<unsigned char> bytes;
  ASSERT_EQ(method.PutMethodToBytes(bytes), 1);
  EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == stored)
      << GetParam() << ": the bytes made in memory differ from the file's";
  CVelMarisMethod from_bytes;
  ASSERT_EQ(from_bytes.GetMethodFromBytes(bytes.data(), bytes.size()), 1);
  bytes.clear();
  ASSERT_EQ(from_bytes.PutMethodToBytes(bytes), 1);
  EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == stored);

  std::vector<unsigned char> body;
  SecureArchive out(body, kModeSave);
  method.Serialize(out);
  EXPECT_TRUE(std::string(body.begin(), body.end()) ==
              stored.substr(kHeaderBytes, stored.size() - kHeaderBytes - kChecksumBytes))
      << GetParam() << ": the archive's body differs from the file's";

  // Compared as bytes: a NaN is not equal to itself under operator==.
  CVelMarisMethod from_archive;
  SecureArchive in(body, kModeLoad);
  from_archive.Serialize(in);
  const std::string from_archive_path = folder.File("from_archive.vmm");
  ASSERT_EQ(from_archive.PutMethodToDiskFile(from_archive_path), 1);
  EXPECT_TRUE(ReadBytes(from_archive_path) == stored);
}

INSTANTIATE_TEST_SUITE_P(Committed, GoldenMethodFileTest,
                         ::testing::Values("default", "edited", "rows-1000", "step-nan"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
