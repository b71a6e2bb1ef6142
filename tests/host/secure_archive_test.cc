#include "host/persistence/secure_archive.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/persistence/secure_file.h"
#include "tests/host/persist_test_classes.h"

using velmaris::RoutineAddress;

namespace {

// A routine that throws once the object's first member is written.
class ThrowsMidway final : public PersistentObject {
 public:
  void Fields(PersistentFieldList& fields,
              EHResult (*&)(PersistError&, PersistentObject*)) override {
    fields.resize(2);
    fields[0]("Label", &m_Label, -3);
    fields[1]("Boom", RoutineAddress(&Boom), -2);
  }
  static int Boom(SecureFile*, Mode, PersistentObject*) {
    throw std::runtime_error("boom");
  }
  std::string m_Label = "written before the throw";
};

TEST(SecureArchiveTest, ObjectsFollowEachOtherInOneBuffer) {
  Bytes buffer = {0xAA};  // the caller's own envelope byte stays first
  Tiny first;
  first.m_A = 1;
  Sample second = FilledSample();
  {
    SecureArchive out(buffer, kModeSave);
    EXPECT_TRUE(out.IsStoring());
    ASSERT_EQ(first.Archive(out), 1);
    ASSERT_EQ(second.Archive(out), 1);
  }
  ASSERT_EQ(buffer[0], 0xAA);

  SecureArchive in(buffer, kModeLoad);
  EXPECT_TRUE(in.IsLoading());
  in.SetPosition(1);
  Tiny first_back;
  Sample second_back;
  ASSERT_EQ(first_back.Archive(in), 1) << first_back.LastError().ToString();
  ASSERT_EQ(second_back.Archive(in), 1) << second_back.LastError().ToString();
  EXPECT_EQ(in.Position(), buffer.size());
  EXPECT_TRUE(first_back == first);
  EXPECT_TRUE(second_back == second);

  // Nothing is left: a further load fails and keeps the position.
  Tiny third;
  EXPECT_EQ(third.Archive(in), 0);
  EXPECT_EQ(third.LastError().m_Kind, PersistError::Kind::kTruncated);
  EXPECT_EQ(in.Position(), buffer.size());
  in.SetPosition(buffer.size() + 10);
  EXPECT_EQ(third.Archive(in), 0);
  EXPECT_EQ(third.LastError().m_Kind, PersistError::Kind::kTruncated);
}

TEST(SecureArchiveTest, AFailedSaveLeavesTheBufferAsItWas) {
  const Bytes before = {1, 2, 3};
  Bytes buffer = before;
  SecureArchive out(buffer, kModeSave);

  ThrowsMidway throwing;
  EXPECT_THROW(throwing.Archive(out), std::runtime_error);
  EXPECT_EQ(buffer, before);

  auto deep = Chain::Make(500);
  EXPECT_EQ(deep->Archive(out), 0);
  EXPECT_EQ(buffer, before);

  // The exception did not leave the object marked as in a run: it runs
  // (and throws) again rather than being refused.
  EXPECT_THROW(throwing.Archive(out), std::runtime_error);
  EXPECT_EQ(buffer, before);
}

// The whole file's bytes in memory: a save that fails or throws leaves a
// buffer that held bytes as it was, and an empty one empty; one that
// succeeds is the file (header, object, checksum) and opens as one.
TEST(SecureArchiveTest, AFailedImageLeavesTheBufferAsItWas) {
  ThrowsMidway throwing;
  auto deep = Chain::Make(500);
  for (const Bytes& before : {Bytes{}, Bytes{1, 2, 3}}) {
    Bytes buffer = before;
    EXPECT_THROW(throwing.ArchiveImage(buffer, "<bytes>"), std::runtime_error);
    EXPECT_EQ(buffer, before);
    EXPECT_EQ(deep->ArchiveImage(buffer, "<bytes>"), 0);
    EXPECT_EQ(deep->LastError().m_Kind, PersistError::Kind::kTooDeep);
    EXPECT_EQ(buffer, before);

    Sample sample = FilledSample();
    ASSERT_EQ(sample.ArchiveImage(buffer, "<bytes>"), 1);
    Bytes body;
    SecureArchive out(body, kModeSave);
    ASSERT_EQ(sample.Archive(out), 1);
    ASSERT_EQ(buffer.size(), SecureFile::kBodyOffset + body.size() + 4);
    EXPECT_EQ(Bytes(buffer.begin() + SecureFile::kBodyOffset, buffer.end() - 4),
              body);
    SecureFile file;
    ASSERT_EQ(file.OpenImage(buffer.data(), buffer.size(), "<bytes>"), 1)
        << file.LastError().ToString();
    Sample back;
    ASSERT_EQ(back.Archive(&file, kModeLoad), 1) << back.LastError().ToString();
    EXPECT_TRUE(back == sample);
  }
}

}  // namespace
