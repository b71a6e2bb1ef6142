// Every way a saved method file can be cut short or lose one bit: none of
// them may load, and none may change the method it was loaded into. Files
// live in memory (MemoryFileIo) so that tens of thousands of loads stay
// cheap; the loader reads them through the same seam as real files.
//
// "Resealed" damage carries a checksum that matches the damaged bytes, as a
// file damaged before it was checksummed would, so the structure behind
// the checksum is what has to refuse it.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/persistence/crc32c.h"
#include "host/persistence/secure_archive.h"
#include "method/velmaris_method.h"
#include "tests/reliability/reliability_fixture.h"
#include "tests/support/faulty_file_io.h"
#include "tests/support/memory_file_io.h"
#include "tests/support/reseal.h"
#include "tests/support/sample_methods.h"

namespace {

using test_support::kChecksumBytes;
using test_support::kHeaderBytes;

constexpr char kPath[] = "method.vmm";

class DamagedFileTest : public ::testing::Test {
 protected:
  DamagedFileTest()
      : m_Io(std::make_shared<MemoryFileIo>()),
        m_Installed(m_Io),
        m_Target(sample_methods::Edited(4)),
        m_TargetBytes(sample_methods::StoredBytes(m_Target)) {}

  std::string Saved(CVelMarisMethod method) {
    EXPECT_EQ(method.PutMethodToDiskFile(kPath), 1);
    return m_Io->Get(kPath);
  }

  // Loads `bytes` into the target. On failure the target must be exactly
  // as it was; whatever changed it is put back for the next load.
  int Load(const std::string& bytes) {
    m_Io->Files().clear();
    m_Io->Put(kPath, bytes);
    const int result = m_Target.GetMethodFromDiskFile(kPath);
    if (sample_methods::StoredBytes(m_Target) != m_TargetBytes) {
      if (result == 0) ++m_Changed;
      m_Target = sample_methods::Edited(4);
    }
    if (m_Io->OpenHandles() != 0) ++m_Leaked;
    return result;
  }

  void ExpectIntact() const {
    EXPECT_EQ(m_Changed, 0) << "failed loads that changed the method";
    EXPECT_EQ(m_Leaked, 0) << "loads that left a file open";
  }

  reliability::RegistryScope m_Registry;
  std::shared_ptr<MemoryFileIo> m_Io;
  ScopedFileIo m_Installed;
  CVelMarisMethod m_Target;
  std::vector<unsigned char> m_TargetBytes;
  int m_Changed = 0;
  int m_Leaked = 0;
};

struct SavedCase {
  const char* name;
  int entries;  // -1: the default method
};

void PrintTo(const SavedCase& c, std::ostream* os) { *os << c.name; }

class TruncationTest : public DamagedFileTest,
                       public ::testing::WithParamInterface<SavedCase> {
 protected:
  std::string SavedCaseFile() {
    const SavedCase& c = GetParam();
    return Saved(c.entries < 0 ? sample_methods::Default()
                               : sample_methods::Edited(c.entries));
  }
};

TEST_P(TruncationTest, NoCutLoads) {
  const std::string file = SavedCaseFile();
  ASSERT_GT(file.size(), kHeaderBytes + kChecksumBytes);
  ASSERT_EQ(Load(file), 1);
  std::vector<std::size_t> loaded;
  for (std::size_t cut = 0; cut < file.size(); ++cut) {
    if (Load(file.substr(0, cut)) != 0) loaded.push_back(cut);
  }
  EXPECT_TRUE(loaded.empty()) << loaded.size() << " cuts loaded, first at "
                              << loaded.front();
  ExpectIntact();
  RecordProperty("offsets", static_cast<int>(file.size()));
}

TEST_P(TruncationTest, NoResealedCutLoads) {
  const std::string file = SavedCaseFile();
  const std::string header = file.substr(0, kHeaderBytes);
  const std::string body = test_support::Body(file);
  // The checksum of the header and the first `cut` body bytes, kept up to
  // date byte by byte rather than summed anew for every cut.
  std::uint32_t crc = velmaris::crc32c::Value(header.data(), header.size());
  std::vector<std::size_t> loaded;
  for (std::size_t cut = 0; cut < body.size(); ++cut) {
    if (cut > 0) crc = velmaris::crc32c::Extend(crc, body.data() + cut - 1, 1);
    if (Load(header + body.substr(0, cut) + test_support::Le32(crc)) != 0) {
      loaded.push_back(cut);
    }
  }
  EXPECT_TRUE(loaded.empty()) << loaded.size() << " cuts loaded, first at "
                              << loaded.front();
  ExpectIntact();
}

INSTANTIATE_TEST_SUITE_P(SavedMethods, TruncationTest,
                         ::testing::Values(SavedCase{"Default", -1},
                                           SavedCase{"Entries200", 200}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same through Serialize, where the caller owns the buffer and there is
// no checksum at all: every cut of a stored method fails, changes nothing
// and leaves the read position where it was.
TEST_F(DamagedFileTest, NoCutArchiveChangesMethod) {
  CVelMarisMethod source = sample_methods::Edited(20);
  const std::vector<unsigned char> stored = sample_methods::StoredBytes(source);
  int changed = 0;
  int moved = 0;
  for (std::size_t cut = 0; cut < stored.size(); ++cut) {
    std::vector<unsigned char> buffer(stored.begin(),
                                      stored.begin() + static_cast<std::ptrdiff_t>(cut));
    SecureArchive archive(buffer, kModeLoad);
    m_Target.Serialize(archive);
    if (sample_methods::StoredBytes(m_Target) != m_TargetBytes) {
      ++changed;
      m_Target = sample_methods::Edited(4);
    }
    if (archive.Position() != 0) ++moved;
  }
  EXPECT_EQ(changed, 0) << "of " << stored.size() << " cuts";
  EXPECT_EQ(moved, 0) << "of " << stored.size() << " cuts";
}

TEST_F(DamagedFileTest, NoSingleBitFlipLoads) {
  const std::string file = Saved(sample_methods::Default());
  std::vector<std::size_t> loaded;
  for (std::size_t bit = 0; bit < file.size() * 8; ++bit) {
    std::string damaged = file;
    damaged[bit / 8] = static_cast<char>(damaged[bit / 8] ^ (1 << (bit % 8)));
    if (Load(damaged) != 0) loaded.push_back(bit);
  }
  EXPECT_TRUE(loaded.empty()) << loaded.size() << " flips loaded, first bit "
                              << loaded.front();
  ExpectIntact();
}

// Behind a matching checksum a flipped bit may well be a valid file (a
// value changed); what must hold is that a refused one changes nothing and
// an accepted one is a method that saves and loads back as it is.
TEST_F(DamagedFileTest, ResealedBitFlipsLoadWholeOrNotAtAll) {
  const std::string file = Saved(sample_methods::Edited(2));
  const std::string header = file.substr(0, kHeaderBytes);
  const std::string body = test_support::Body(file);
  int refused = 0;
  int accepted = 0;
  for (std::size_t bit = 0; bit < body.size() * 8; ++bit) {
    std::string damaged = body;
    damaged[bit / 8] = static_cast<char>(damaged[bit / 8] ^ (1 << (bit % 8)));
    m_Io->Files().clear();
    m_Io->Put(kPath, test_support::Sealed(header, damaged));
    CVelMarisMethod loaded(m_Target);
    if (loaded.GetMethodFromDiskFile(kPath) == 0) {
      ++refused;
      EXPECT_TRUE(sample_methods::StoredBytes(loaded) == m_TargetBytes) << "bit " << bit;
      continue;
    }
    ++accepted;
    const std::vector<unsigned char> once = sample_methods::StoredBytes(loaded);
    ASSERT_EQ(loaded.PutMethodToDiskFile("again.vmm"), 1) << "bit " << bit;
    CVelMarisMethod again;
    ASSERT_EQ(again.GetMethodFromDiskFile("again.vmm"), 1) << "bit " << bit;
    EXPECT_TRUE(sample_methods::StoredBytes(again) == once) << "bit " << bit;
  }
  // Both kinds occur: names and lengths refuse, values are accepted.
  EXPECT_GT(refused, 0);
  EXPECT_GT(accepted, 0);
  EXPECT_EQ(m_Io->OpenHandles(), 0u);
}

}  // namespace
