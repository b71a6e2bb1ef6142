// The commands on fingerprints and audit trails: fingerprint, history,
// verify and audit start (new --audit starts a trail through StartTrail).
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "audit/audit_trail.h"
#include "audit/fingerprint.h"
#include "audit/method_changes.h"
#include "method/method_file_edit.h"
#include "tools/lcmethod/commands.h"
#include "tools/lcmethod/console.h"
#include "tools/lcmethod/method_file.h"
#include "tools/lcmethod/tool_error.h"

namespace {

// Indent -1 gives compact output, and line breaks inside strings are escaped, so each result is a
// single line. CommandVerify relies on this to write one object per line.
std::string Json(const nlohmann::ordered_json& json) {
  // Replacement keeps a name in another encoding from failing the output.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Takes the fingerprint first and then drops it: the call is there to prove that the method file
// can be read. A mistyped path therefore fails with the file's own error instead of passing for a
// method that has no trail. The status of the trail itself is not judged here; that is left to the
// caller.
velmaris::TrailReading ReadTrail(const std::string& file, bool* unreadable_method) {
  std::string fingerprint;
  std::string error;
  *unreadable_method = !velmaris::FileFingerprint(NativePath(file), &fingerprint, &error);
  if (*unreadable_method) throw ToolError(ToolError::kFile, file + ": " + error);
  return velmaris::ReadAuditTrail(velmaris::AuditTrailPath(NativePath(file)));
}


// Keys appear in the order they are added, since ordered_json keeps insertion order; moving a
// statement changes the output. "at", "omitted" and "recorded" are left out when they have nothing
// to say, while the other keys are present in every record.
nlohmann::ordered_json RecordJson(const velmaris::AuditRecord& record) {
  nlohmann::ordered_json changes = nlohmann::ordered_json::array();
  for (const velmaris::AuditChange& change : record.m_Changes) {
    nlohmann::ordered_json item = {{"path", change.m_Path}};
    if (change.m_At.has_value()) item["at"] = *change.m_At;
    // A side without a value becomes null instead of a missing key, so a reader can tell "no
    // value" from a value that is present but empty.
    item["old"] = change.m_Old.has_value() ? nlohmann::ordered_json(*change.m_Old)
                                           : nlohmann::ordered_json();
    item["new"] = change.m_New.has_value() ? nlohmann::ordered_json(*change.m_New)
                                           : nlohmann::ordered_json();
    changes.push_back(std::move(item));
  }
  nlohmann::ordered_json json = {{"seq", record.m_Seq},         {"time", record.m_Time},
                         {"user", record.m_User},       {"host", record.m_Host},
                         {"program", record.m_Program}, {"command", record.m_Command},
                         {"event", record.m_Event},     {"reason", record.m_Reason},
                         {"changes", changes}};
  if (record.m_Omitted != 0) json["omitted"] = record.m_Omitted;
  if (!record.m_Recorded.empty()) json["recorded"] = record.m_Recorded;
  json["before"] = record.m_Before;
  json["after"] = record.m_After;
  json["hash"] = record.m_Hash;
  return json;
}

// The words of one record for a reader: a heading line, then one line per
// change as diff writes it.
std::string RecordText(const velmaris::AuditRecord& record) {
  // For record 3 without a reason the heading reads: 3, the time, user@host, the command, (no
  // reason given), with two spaces between the parts.
  std::string text = std::to_string(record.m_Seq) + "  " + record.m_Time + "  " +
                     record.m_User + "@" + record.m_Host + "  " + record.m_Command;
  text += record.m_Reason.empty() ? "  (no reason given)\n"
                                  : "  \"" + record.m_Reason + "\"\n";
  // Each of these events uses different fields: a start has just the state after it, while the
  // other two set the recorded state against the one found. Any other event adds no line here and
  // is described by its changes alone.
  if (record.m_Event == velmaris::AuditRecord::kEventStart) {
    text += "    trail started at " + record.m_After + "\n";
  } else if (record.m_Event == velmaris::AuditRecord::kEventOutside) {
    text += "    forced over a change outside the trail: last recorded " +
            record.m_Recorded + ", found " + record.m_Before + "\n";
  } else if (record.m_Event == velmaris::AuditRecord::kEventResume) {
    text += "    the edit recorded before (" + record.m_Recorded +
            ") never reached the file; from " + record.m_Before + "\n";
  }
  for (const velmaris::AuditChange& change : record.m_Changes) {
    text += "    " + velmaris::ChangeWords(change) + "\n";
  }
  if (record.m_Omitted != 0) {
    text += "    ... and " + std::to_string(record.m_Omitted) + " more\n";
  }
  // Omitted changes count as changes, so a record with an empty list but a non-zero m_Omitted does
  // not get this line. A start record is excepted because its own line already says what happened.
  if (record.m_Changes.empty() && record.m_Omitted == 0 &&
      record.m_Event != velmaris::AuditRecord::kEventStart) {
    text += "    no stored value changed\n";
  }
  return text;
}

}  // namespace

// Gives label and text pairs for a caller to lay out. Trouble with the file or its trail becomes
// the text of a line instead of a ToolError. The list ends early when there is nothing further to
// tell: one line when there is no fingerprint, two when there is no trail.
std::vector<std::pair<std::string, std::string>> StandingLines(const std::string& file) {
  std::vector<std::pair<std::string, std::string>> lines;
  const std::string native = NativePath(file);
  // One verdict serves both ends of the list: its fingerprint opens it and its status makes the
  // State line. The separate reading below is needed for the last record, which the code does not
  // take from the verdict.
  const velmaris::TrailVerdict verdict = velmaris::VerifyAuditTrail(native);
  if (verdict.m_Fingerprint.empty()) {
    lines.emplace_back("Fingerprint", "cannot be read: " + verdict.m_Reason);
    return lines;
  }
  lines.emplace_back("Fingerprint", verdict.m_Fingerprint);
  const velmaris::TrailReading reading =
      velmaris::ReadAuditTrail(velmaris::AuditTrailPath(native));
  if (reading.m_Status == velmaris::TrailReading::Status::kNone) {
    lines.emplace_back("Audit trail", "none");
    return lines;
  }
  // back() on an empty vector is undefined, and a trail that exists may still yield no records.
  // The State line below is added in that case too.
  if (!reading.m_Records.empty()) {
    const velmaris::AuditRecord& last = reading.m_Records.back();
    lines.emplace_back("Last recorded change",
                       "record " + std::to_string(last.m_Seq) + ", " + last.m_Time + ", " +
                           last.m_User + "@" + last.m_Host + ", " + last.m_Command +
                           (last.m_Reason.empty() ? std::string(", no reason given")
                                                  : ": \"" + last.m_Reason + "\""));
  }
  // A zero m_Line means that the reason belongs to no particular record. With m_Line 4 the text is
  // "NOT the last recorded state: record 4: " and the reason; with 0 the record part drops out.
  lines.emplace_back("State", verdict.m_Status == velmaris::TrailVerdict::Status::kWhole
                                  ? std::string("the file is the last recorded state")
                                  : "NOT the last recorded state: " +
                                        (verdict.m_Line != 0
                                             ? "record " + std::to_string(verdict.m_Line) + ": "
                                             : std::string()) +
                                        verdict.m_Reason);
  return lines;
}

int CommandFingerprint(const GlobalOptions& options,
                       const std::vector<std::string>& files) {
  UseConfiguration(options);
  int status = 0;
  for (const std::string& file : files) {
    std::string fingerprint;
    std::string error;
    if (!velmaris::FileFingerprint(NativePath(file), &fingerprint, &error)) {
      WriteStandardOutput(std::string());
      std::cerr << "lcmethod: " << file << ": " << error << "\n";
      // The failure is remembered and the loop goes on. With three files of which the second
      // cannot be read, two fingerprints are printed and the exit status is still kFile, because a
      // later success does not reset it.
      status = ToolError::kFile;
      continue;
    }
    // Digest, two spaces, then the path as the user gave it, not its native form: the layout of
    // sha256sum lines.
    WriteStandardOutput(velmaris::FingerprintHex(fingerprint) + "  " + file + "\n");
  }
  return status;
}

// Prints the whole trail, or just its head. When both are asked for, `head` wins, since it returns
// before `json` is looked at. A missing or unreadable trail throws before anything is printed.
int CommandHistory(const GlobalOptions& options, const std::string& file, bool json,
                   bool head) {
  UseConfiguration(options);
  bool unreadable = false;
  const velmaris::TrailReading reading = ReadTrail(file, &unreadable);
  using Status = velmaris::TrailReading::Status;
  if (reading.m_Status == Status::kNone) {
    throw ToolError(ToolError::kFile, file + ": has no audit trail");
  }
  if (reading.m_Status == Status::kUnreadable) {
    throw ToolError(ToolError::kFile, file + ": audit trail: " + reading.m_Reason);
  }
  // A broken trail is refused here before any output, so a script that captures the head gets
  // nothing instead of a value from a damaged trail. The full listing below treats a break
  // differently.
  if (head) {
    if (reading.m_Status == Status::kBroken) {
      throw ToolError(ToolError::kDifferent,
                      file + ": audit trail broken at record " +
                          std::to_string(reading.m_Line) + ": " + reading.m_Reason);
    }
    WriteStandardOutput(reading.Head() + "\n");
    return 0;
  }
  if (json) {
    // Starting from an explicit array makes a trail without records print as [] and not as null.
    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    for (const velmaris::AuditRecord& record : reading.m_Records) {
      records.push_back(RecordJson(record));
    }
    WriteStandardOutput(Json(records) + "\n");
  } else {
    std::string text;
    for (const velmaris::AuditRecord& record : reading.m_Records) {
      text += RecordText(record);
    }
    WriteStandardOutput(text);
  }
  // Checked after the listing, so the records that were read are still shown when the trail is
  // broken. The message goes to standard error, which keeps the JSON on standard output parseable,
  // and the exit status tells of the break.
  if (reading.m_Status == Status::kBroken) {
    std::cerr << "lcmethod: " << file << ": audit trail broken at record "
              << reading.m_Line << ": " << reading.m_Reason << "\n";
    return ToolError::kDifferent;
  }
  return 0;
}

int CommandVerify(const GlobalOptions& options, const std::vector<std::string>& files,
                  bool json, const std::string& expect_head) {
  UseConfiguration(options);
  // Checked before any file is touched, so a malformed head is a usage error and not a mismatch
  // reported for every file. compare() clamps its length, so text shorter than seven characters is
  // harmless. The prefix is added for this check alone; VerifyAuditTrail gets the text as it was
  // typed.
  if (!expect_head.empty() &&
      !velmaris::IsFingerprintText(expect_head.compare(0, 7, "sha256:") == 0
                                       ? expect_head
                                       : "sha256:" + expect_head)) {
    throw ToolError(ToolError::kUsage,
                    "--expect-head: \"" + expect_head +
                        "\" is not a head (64 lower-case hex digits, sha256: before "
                        "them or not)");
  }
  bool broken = false;
  bool unreadable = false;
  std::string out;
  for (const std::string& file : files) {
    const velmaris::TrailVerdict verdict =
        velmaris::VerifyAuditTrail(NativePath(file), expect_head);
    using Status = velmaris::TrailVerdict::Status;
    // Both flags gather over all files, so one bad trail does not stop the rest from being
    // checked.
    broken = broken || verdict.m_Status == Status::kBroken;
    unreadable = unreadable || verdict.m_Status == Status::kUnreadable;
    if (json) {
      // One object per file and line, without an enclosing array, unlike the history. Every key is
      // present each time; an empty head or fingerprint, a record number of 0 and the reason of a
      // whole trail are written as null.
      nlohmann::ordered_json line = {{"path", file},
                             {"ok", verdict.m_Status == Status::kWhole},
                             {"records", verdict.m_Records},
                             {"head", verdict.m_Head.empty() ? nlohmann::ordered_json()
                                                             : nlohmann::ordered_json(verdict.m_Head)},
                             {"fingerprint", verdict.m_Fingerprint.empty()
                                                 ? nlohmann::ordered_json()
                                                 : nlohmann::ordered_json(verdict.m_Fingerprint)},
                             {"record", verdict.m_Line == 0 ? nlohmann::ordered_json()
                                                            : nlohmann::ordered_json(verdict.m_Line)},
                             {"reason", verdict.m_Status == Status::kWhole
                                            ? nlohmann::ordered_json()
                                            : nlohmann::ordered_json(verdict.m_Reason)}};
      out += Json(line) + "\n";
    } else if (verdict.m_Status == Status::kWhole) {
      out += file + ": ok (" + std::to_string(verdict.m_Records) +
             (verdict.m_Records == 1 ? " record" : " records") + ", head " +
             verdict.m_Head + ")\n";
    } else if (verdict.m_Line != 0) {
      out += file + ": record " + std::to_string(verdict.m_Line) + ": " +
             verdict.m_Reason + "\n";
    } else {
      out += file + ": " + verdict.m_Reason + "\n";
    }
  }
  WriteStandardOutput(out);
  // An unreadable file outranks a broken trail: with one of each among the files, the exit status
  // is kFile.
  if (unreadable) return ToolError::kFile;
  return broken ? ToolError::kDifferent : 0;
}

// Shared by `audit start` and `new --audit`; `command` is the text handed on for the audit
// request. It does not apply the global options, so a caller does that first, as CommandAuditStart
// does.
void StartTrail(const std::string& file, const std::string& command,
                const std::string& reason) {
  // Under the edit lock, on the file a link names; the method itself is
  // not written, so neither its form nor a read-only mark stands in the way.
  velmaris::MethodFileEdit edit;
  velmaris::MethodFileEdit::Options options;
  options.m_Force = true;
  options.m_CheckForm = false;
  options.m_WaitMs = LockWaitMs();
  if (!edit.Open(NativePath(file), options)) {
    throw ToolError(ToolError::kFile, file + ": " + edit.Reason());
  }
  try {
    // `edit` has to stay in scope until this call returns, so that the trail is started while the
    // lock is held.
    velmaris::StartAuditTrail(edit.Target(), ToolAuditRequest(command, reason, false));
  } catch (const velmaris::AuditRefusal& refusal) {
    // The refusal brings its own exit status, which is passed on unchanged; the file name is put
    // in front because the message is shown to the user.
    throw ToolError(refusal.Status(), file + ": " + refusal.what());
  }
}

int CommandAuditStart(const GlobalOptions& options, const std::string& file,
                      const std::string& reason) {
  UseConfiguration(options);
  StartTrail(file, "audit start", reason);
  return 0;
}
