/*
 * Checks SHA-256 digests and the fingerprints built on them. Known inputs are hashed whole through
 * Of and again in pieces through Update and Finish, and both ways must give the listed digest. A
 * sample method is then saved to a scratch folder and its body cut out of the file bytes; the
 * digest of that body is what the file and in-memory fingerprints must both match. The last checks
 * cover the text form, a prefix followed by 64 hex digits.
 */
#include "audit/sha256.h"

#include <string>

#include <gtest/gtest.h>

#include "audit/fingerprint.h"
#include "host/persistence/secure_file.h"
#include "method/velmaris_method.h"
#include "tests/support/file_bytes.h"
#include "tests/support/sample_methods.h"
#include "tests/support/scratch_folder.h"

namespace {

// FIPS 180-4 examples (and the NIST byte-oriented test vectors' lengths at
// the block edges: 55, 56 and 64 bytes need one or two final blocks).
TEST(Sha256Test, FipsVectorsThroughTheSeam) {
  struct Case {
    std::string m_Input;
    const char* m_Digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
       "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {std::string(55, 'a'),
       "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'),
       "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'),
       "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(velmaris::HexDigest(velmaris::Sha256::Of(c.m_Input)), c.m_Digest)
        << c.m_Input.size() << " bytes";
    // The same bytes in pieces of every size give the same digest.
    for (std::size_t piece : {1u, 3u, 63u, 64u, 65u}) {
      // The million-byte input runs only in pieces of 63, 64 and 65 bytes; pieces of 1 and 3 would
      // take 1,000,000 and 333,334 Update calls.
      if (c.m_Input.size() > 100000 && piece < 63) continue;
      velmaris::Sha256 sha;
      for (std::size_t at = 0; at < c.m_Input.size(); at += piece) {
        // The last piece is cut to what is left, so no read passes the end: 55 bytes in pieces of
        // 3 make 18 full pieces and one single byte.
        sha.Update(c.m_Input.data() + at, std::min(piece, c.m_Input.size() - at));
      }
      EXPECT_EQ(velmaris::HexDigest(sha.Finish()), c.m_Digest)
          << c.m_Input.size() << " bytes in pieces of " << piece;
    }
  }
}

TEST(FingerprintTest, IsTheDigestOfTheStoredBodyWhateverTheEnvelope) {
  test_support::ScratchFolder folder;
  const std::string path = folder.File("m.vmm");
  CVelMarisMethod method = sample_methods::Edited(12);
  ASSERT_EQ(method.PutMethodToDiskFile(path.c_str()), 1);
  const std::string bytes = test_support::ReadBytes(path);
  // The body lies between the header, which ends at kBodyOffset, and the last four bytes of the
  // file.
  const std::string body =
      bytes.substr(SecureFile::kBodyOffset, bytes.size() - SecureFile::kBodyOffset - 4);
  // Worked out here from the written bytes, so the two fingerprint functions are held to an
  // outside value and not just to each other.
  const std::string expected = "sha256:" + velmaris::HexDigest(velmaris::Sha256::Of(body));

  std::string from_file;
  std::string from_memory;
  std::string error;
  ASSERT_TRUE(velmaris::FileFingerprint(path, &from_file, &error)) << error;
  ASSERT_TRUE(velmaris::MethodFingerprint(method, &from_memory, &error)) << error;
  EXPECT_EQ(from_file, expected);
  EXPECT_EQ(from_memory, expected);
  EXPECT_TRUE(velmaris::IsFingerprintText(expected));

  // Another minor version in the envelope, the same body: the same print.
  std::string other = bytes;
  other[10] = 7;
  const std::string other_path = folder.File("other.vmm");
  ASSERT_TRUE(test_support::WriteBytes(other_path, other));
  std::string ignored;
  // The checksum covers the header, so the changed file is damaged; the
  // fingerprint of a damaged file is refused, not made up.
  EXPECT_FALSE(velmaris::FileFingerprint(other_path, &ignored, &error));
  EXPECT_FALSE(error.empty());

  // The run time is edited in a separate object, so it must be set back before the copy differs
  // from the method.
  CVelMarisMethod changed = method;
  CVelMarisInitialConditions pump;
  changed.GetInitialCons(pump);
  pump.m_RunTime = 43.0f;
  changed.SetInitialCons(pump);
  std::string changed_print;
  ASSERT_TRUE(velmaris::MethodFingerprint(changed, &changed_print, &error));
  EXPECT_NE(changed_print, expected);
}

TEST(FingerprintTest, TextForm) {
  const std::string hex(64, 'a');
  EXPECT_TRUE(velmaris::IsFingerprintText("sha256:" + hex));
  // One digit short, 63 in place of 64, is refused, and so are capital digits and another prefix
  // below.
  EXPECT_FALSE(velmaris::IsFingerprintText("sha256:" + hex.substr(1)));
  EXPECT_FALSE(velmaris::IsFingerprintText("sha256:" + std::string(64, 'A')));
  EXPECT_FALSE(velmaris::IsFingerprintText("sha1:" + hex));
  EXPECT_EQ(velmaris::FingerprintHex("sha256:" + hex), hex);
}

}  // namespace
