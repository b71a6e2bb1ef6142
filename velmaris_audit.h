// The audit of method files, in one include: the fingerprint of a method
// (the SHA-256 of its stored body), the hash-chained audit trail beside a
// method file, the changes between two methods, and the edit that keeps a
// method's trail (velmaris_audit, a library of its own beside the method
// library; find_package(velmaris COMPONENTS audit), target
// velmaris::audit). The digest comes from the platform: OpenSSL's libcrypto,
// or CNG on Windows.
//
// Each header named here states its own contract; none of the classes is
// thread-safe, and a host drives them from one thread.
#ifndef VELMARIS_VELMARIS_AUDIT_H_
#define VELMARIS_VELMARIS_AUDIT_H_

#include "velmaris.h"

#include "audit/audit_record.h"
#include "audit/audit_trail.h"
#include "audit/audited_file_edit.h"
#include "audit/fingerprint.h"
#include "audit/method_changes.h"
#include "audit/sha256.h"
#include "audit/system_identity.h"

#endif  // VELMARIS_VELMARIS_AUDIT_H_
