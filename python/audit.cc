// Fingerprints and audit trails from Python: velmaris.fingerprint(path),
// velmaris.history(path), velmaris.verify(path) and Method.fingerprint,
// from the audit library the tool uses (audit/), so that a script and the
// tool agree on every digest and every verdict.
#include <pybind11/pybind11.h>

#include <string>

#include "audit/audit_trail.h"
#include "audit/fingerprint.h"
#include "host/persistence/secure_file.h"
#include "python/bindings.h"
#include "python/errors.h"
#include "python/method_state.h"
#include "python/values.h"

namespace py = pybind11;

namespace velmaris_python {

namespace {

// The verdict of verify(): true when the trail is whole and the file its
// last recorded state.
struct Verdict {
  bool m_Ok = false;
  std::string m_Path;
  std::string m_Reason;
  // 0 means that no record is broken, which works because records are counted from 1; the `record`
  // property turns it into None.
  std::size_t m_Record = 0;
  std::size_t m_Records = 0;
  std::string m_Head;
  std::string m_Fingerprint;
};

py::object TextOrNone(const std::string& text) {
  // Both arms are wrapped in py::object because the conditional operator needs one common type,
  // and py::none and py::str are different classes.
  return text.empty() ? py::object(py::none()) : py::object(py::str(text));
}

// Unlike TextOrNone, this keeps an empty string as "": only an absent value becomes None, so a
// script can tell an old value of "" from no old value.
py::object Value(const std::optional<std::string>& value) {
  return value.has_value() ? py::object(py::str(*value)) : py::object(py::none());
}

// Creates Python objects from start to end, so it must be called with the GIL held.
py::dict RecordDict(const velmaris::AuditRecord& record) {
  py::list changes;
  for (const velmaris::AuditChange& change : record.m_Changes) {
    py::dict item;
    item["path"] = change.m_Path;
    // The "at" key exists only when the change has such a value, so a script must test for it
    // first; "old" and "new" are there for every change, as None if absent.
    if (change.m_At.has_value()) item["at"] = *change.m_At;
    item["old"] = Value(change.m_Old);
    item["new"] = Value(change.m_New);
    changes.append(item);
  }
  py::dict dict;
  dict["seq"] = record.m_Seq;
  dict["time"] = record.m_Time;
  dict["user"] = record.m_User;
  dict["host"] = record.m_Host;
  dict["program"] = record.m_Program;
  dict["command"] = record.m_Command;
  dict["event"] = record.m_Event;
  dict["reason"] = record.m_Reason;
  dict["changes"] = changes;
  dict["omitted"] = record.m_Omitted;
  // An empty value arrives as None here, while "before", "after" and "hash" are handed over as
  // they are.
  dict["recorded"] = TextOrNone(record.m_Recorded);
  dict["before"] = record.m_Before;
  dict["after"] = record.m_After;
  dict["hash"] = record.m_Hash;
  return dict;
}

std::string Fingerprint(py::handle path) {
  // Converted while the GIL is still held, because `path` is a Python object; the block below then
  // touches only C++ values.
  const std::string native = PathBytes(path);
  SecureFile file;
  bool opened = false;
  {
    py::gil_scoped_release release;
    opened = file.Open(native.c_str(), SecureFile::kOpenRead, nullptr) != 0;
  }
  // Raised after the release scope has closed, since setting a Python exception needs the GIL.
  if (!opened) RaiseFileError(file.LastError(), native);
  // The digest is taken from the body held by `file`, so `file` has to live until this call
  // returns.
  return velmaris::BodyFingerprint(file.BodyData(), file.BodySize());
}

}  // namespace

void BindAudit(py::module_& module) {
  module.def("fingerprint", &Fingerprint, py::arg("path"),
             "The method file's fingerprint, 'sha256:' and 64 hex digits: the "
             "SHA-256 of its stored body (the bytes between the file's header "
             "and checksum), as lcmethod fingerprint gives it. Raises "
             "MethodFileError for a file that cannot be read or is damaged.");

  // Borrows the class already registered as Method to add a property to it; registering
  // MethodState a second time would be refused by pybind11. BindMethod must therefore have run
  // before, or the attribute lookup throws.
  py::class_<MethodState, MethodStatePtr> method =
      py::reinterpret_borrow<py::class_<MethodState, MethodStatePtr>>(
          module.attr("Method"));
  method.def_property_readonly(
      "fingerprint",
      [](MethodState& self) {
        // Held until the getter returns or throws, so the digest describes a single state of the
        // method.
        Access access(self);
        std::string fingerprint;
        std::string error;
        if (!velmaris::MethodFingerprint(self.Read(), &fingerprint, &error)) {
          // No file is involved here, so a failure becomes a ValueError carrying the library's
          // text, not a MethodFileError.
          throw py::value_error(error);
        }
        return fingerprint;
      },
      "The fingerprint the method would have saved as this version saves "
      "it: equal to velmaris.fingerprint() of the file it is saved to.");

  module.def(
      "history",
      [](py::handle path) {
        const std::string native = PathBytes(path);
        const velmaris::TrailReading reading =
            velmaris::ReadAuditTrail(velmaris::AuditTrailPath(native));
        using Status = velmaris::TrailReading::Status;
        // A missing trail is an error and not an empty list, so a script cannot mistake a file
        // without a trail for one whose trail has no records.
        if (reading.m_Status == Status::kNone) {
          throw py::value_error(native + ": has no audit trail");
        }
        if (reading.m_Status == Status::kUnreadable) {
          throw py::value_error(native + ": audit trail: " + reading.m_Reason);
        }
        // Every other status gets here, a broken trail included, so a returned list is no proof
        // that the trail is whole.
        py::list records;
        for (const velmaris::AuditRecord& record : reading.m_Records) {
          records.append(RecordDict(record));
        }
        return records;
      },
      py::arg("path"),
      "The records of the method file's audit trail (path + '.audit'), "
      "oldest first, as dicts: seq, time, user, host, program, command, "
      "event, reason, changes (a list of {path, old, new}), omitted, "
      "recorded, before, after, hash. A broken trail gives the records "
      "before the break (verify() names it). Raises ValueError when there "
      "is no trail or it cannot be read.");

  // A snapshot: the properties hand out what verify() stored and do not go back to the disk, so
  // later changes to the file do not show. Without a py::init, Python code cannot construct one
  // itself and gets it from verify().
  py::class_<Verdict>(module, "Verification",
                      "What verify() found: true when the trail is whole and "
                      "the file is its last recorded state.")
      .def("__bool__", [](const Verdict& v) { return v.m_Ok; })
      .def_property_readonly("ok", [](const Verdict& v) { return v.m_Ok; },
                             "Whether the trail is whole and the file its last state.")
      .def_property_readonly("path", [](const Verdict& v) { return v.m_Path; },
                             "The method file checked.")
      .def_property_readonly(
          "reason", [](const Verdict& v) { return TextOrNone(v.m_Reason); },
          "Why not, or None.")
      .def_property_readonly(
          "record",
          [](const Verdict& v) {
            // A stored 0 gives None and a stored 3 gives 3.
            return v.m_Record == 0 ? py::object(py::none()) : py::object(py::int_(v.m_Record));
          },
          "The first broken record (1-based), or None.")
      .def_property_readonly("records", [](const Verdict& v) { return v.m_Records; },
                             "How many records form a whole chain.")
      .def_property_readonly(
          "head", [](const Verdict& v) { return TextOrNone(v.m_Head); },
          "The last whole record's hash, to keep elsewhere; None without one.")
      .def_property_readonly(
          "fingerprint", [](const Verdict& v) { return TextOrNone(v.m_Fingerprint); },
          "The method file's fingerprint; None when it cannot be read.")
      .def("__repr__", [](const Verdict& v) {
        // With 12 whole records this reads "<Verification ok: 12 records>"; otherwise the reason
        // takes the place of the count.
        return v.m_Ok ? "<Verification ok: " + std::to_string(v.m_Records) + " records>"
                      : "<Verification broken: " + v.m_Reason + ">";
      });

  module.def(
      "verify",
      [](py::handle path, const std::string& expect_head) {
        Verdict verdict;
        // Converted before the GIL is released, and kept as the text that the `path` property
        // shows.
        verdict.m_Path = PathBytes(path);
        velmaris::TrailVerdict found;
        {
          // `expect_head` is already a C++ string here, so nothing in this block touches a Python
          // object while other threads run.
          py::gil_scoped_release release;
          found = velmaris::VerifyAuditTrail(verdict.m_Path, expect_head);
        }
        // Any status other than kWhole gives a falsy object instead of an exception, so a script
        // has to test the result.
        verdict.m_Ok = found.m_Status == velmaris::TrailVerdict::Status::kWhole;
        // Cleared for a whole trail, so that `reason` is None whenever `ok` is true.
        verdict.m_Reason = verdict.m_Ok ? std::string() : found.m_Reason;
        verdict.m_Record = found.m_Line;
        // The count, the head and the fingerprint are copied for a failed check too, so a script
        // can still see how far the chain holds.
        verdict.m_Records = found.m_Records;
        verdict.m_Head = found.m_Head;
        verdict.m_Fingerprint = found.m_Fingerprint;
        return verdict;
      },
      py::arg("path"), py::kw_only(), py::arg("expect_head") = "",
      "Checks the method file's audit trail as lcmethod verify does and "
      "returns a Verification, falsy when the chain is broken, the file is "
      "not its last recorded state, the head is not `expect_head` (when "
      "given) or a file cannot be read; .reason says why.");
}

}  // namespace velmaris_python
