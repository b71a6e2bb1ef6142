/*
 * Computes and checks the textual SHA-256 fingerprint of a method's body. The body comes from
 * memory, from a method saved into a buffer, or from a file opened through SecureFile;
 * BodyFingerprint turns all three into text, so equal bytes give equal fingerprints whichever way
 * they came.
 */
#include "audit/fingerprint.h"

#include <vector>

#include "audit/sha256.h"
#include "host/persistence/persistent_object.h"
#include "host/persistence/secure_archive.h"
#include "host/persistence/secure_file.h"

namespace velmaris {

const char kFingerprintPrefix[] = "sha256:";

std::string BodyFingerprint(const unsigned char* body, std::size_t n) {
  return kFingerprintPrefix + HexDigest(Sha256::Of(body, n));
}

bool IsFingerprintText(const std::string& text) {
  const std::string prefix = kFingerprintPrefix;
  // With a 32-byte digest the length must be 7 + 64 = 71. Upper-case digits are refused below, so
  // a digest has one spelling and texts can be compared directly.
  if (text.size() != prefix.size() + 2 * Sha256::kDigestBytes ||
      text.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  for (std::size_t i = prefix.size(); i < text.size(); ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Text without the prefix comes back unchanged and is not checked.
std::string FingerprintHex(const std::string& fingerprint) {
  const std::string prefix = kFingerprintPrefix;
  return fingerprint.compare(0, prefix.size(), prefix) == 0
             ? fingerprint.substr(prefix.size())
             : fingerprint;
}

bool MethodFingerprint(PersistentObject& method, std::string* fingerprint,
                       std::string* error) {
  std::vector<unsigned char> body;
  SecureArchive archive(body, kModeSave);
  if (method.Archive(archive) != 1) {
    *error = "cannot be stored: " + method.LastError().ToString();
    return false;
  }
  *fingerprint = BodyFingerprint(body.data(), body.size());
  return true;
}

bool FileFingerprint(const std::string& native_path, std::string* fingerprint,
                     std::string* error) {
  SecureFile file;
  if (!file.Open(native_path.c_str(), SecureFile::kOpenRead, nullptr)) {
    *error = file.LastError().ToString();
    // A failure always carries some reason, even when the file object gives none.
    if (error->empty()) *error = "cannot be opened";
    return false;
  }
  *fingerprint = BodyFingerprint(file.BodyData(), file.BodySize());
  return true;
}

}  // namespace velmaris
