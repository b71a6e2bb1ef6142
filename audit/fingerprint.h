// The fingerprint of a method: the SHA-256 of its stored body, the bytes a
// method file's envelope wraps (after magic and version, before the
// CRC-32C; SecureFile::kBodyOffset on). Two files that store the same
// values have the same fingerprint whatever their envelope, and a method in
// memory has the fingerprint of the file it would be saved as.
//
// Written "sha256:" and 64 lower-case hex digits wherever a fingerprint is
// shown or kept (JSON, reports, the audit trail, Python); `lcmethod
// fingerprint` alone prints the bare hex, as sha256sum does.
#ifndef VELMARIS_AUDIT_FINGERPRINT_H_
#define VELMARIS_AUDIT_FINGERPRINT_H_

#include <cstddef>
#include <string>

class PersistentObject;

namespace velmaris {

// "sha256:"
extern const char kFingerprintPrefix[];

// "sha256:" and the hex digest of `n` body bytes.
std::string BodyFingerprint(const unsigned char* body, std::size_t n);
// True for "sha256:" followed by exactly 64 lower-case hex digits.
bool IsFingerprintText(const std::string& text);
// The 64 hex digits of a fingerprint text (what follows "sha256:").
std::string FingerprintHex(const std::string& fingerprint);

// The fingerprint of `method` as this version stores it. False, with
// `*error`, when it cannot be stored.
bool MethodFingerprint(PersistentObject& method, std::string* fingerprint,
                       std::string* error);
// The fingerprint of the method file at `native_path` (magic, version and
// checksum checked first; nothing is loaded). False, with `*error` (the
// framework's reason), when it cannot be read or is not a whole method
// file.
bool FileFingerprint(const std::string& native_path, std::string* fingerprint,
                     std::string* error);

}  // namespace velmaris

#endif  // VELMARIS_AUDIT_FINGERPRINT_H_
