// Method validation findings as the tool shows them, the same in lint,
// check --lint and the warnings of the editing commands:
//
//   m.vmm: G111 error: VelMarisPumpGradient/Gradient Table/Gradient Array/3/Gradient Flow = -0.5: the flow cannot be run; ...
//
// the path as show prints it (each stored name escaped, "Gradient\tA"), the
// value as show prints it (texts in double quotes), texts in UTF-8; or as a
// JSON object with the keys file, code, severity, path, row (null outside
// the timetable), value (a number, or a text; "NaN" and "Infinity" as
// texts, as show --json writes them) and message.
#ifndef LCMETHOD_FINDING_TEXT_H_
#define LCMETHOD_FINDING_TEXT_H_

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "method/method_validator.h"
#include "method/validation_finding.h"
#include "method/velmaris_method.h"

// One line, ending in "\n".
std::string FindingLine(const std::string& file, const velmaris::Finding& finding);
// One JSON object on one line, without a line end.
std::string FindingJson(const std::string& file, const velmaris::Finding& finding);
// A file lint could not read, in the same array as the findings:
// {"file": ..., "reason": ...}; a finding never has "reason".
std::string UnreadJson(const std::string& file, const std::string& reason);

// What an edit needs to know of the findings of a method before it: for
// each finding at or above a threshold, its code, its path without the row
// index, and its value, as often as it occurs. A finding of the changed
// method is introduced when its match is not among them: rows that only
// moved (a row added before them) bring nothing new. Each place (code and
// path) is held once, however many findings share it, so that the findings
// of a large timetable need not be kept beside the method while it is
// changed and saved.
class FindingBaseline {
 public:
  // Holds `finding` (when at or above the threshold, warning).
  void Add(const velmaris::Finding& finding);

  // Whether `finding`, the next of the changed method's findings in their
  // order, is at or above the threshold and not matched here. Each finding
  // held matches one finding of its kind, the first that comes, and is
  // used up by it.
  bool Introduces(const velmaris::Finding& finding);

 private:
  struct Key {
    std::size_t m_Place;
    std::string m_Value;
    bool operator==(const Key& other) const {
      return m_Place == other.m_Place && m_Value == other.m_Value;
    }
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      return std::hash<std::string>()(key.m_Value) * 31u + key.m_Place;
    }
  };
  static constexpr std::size_t kNoPlace = static_cast<std::size_t>(-1);
  // The number of the place of `finding` ("code\0path" with the row index
  // taken out), numbered anew when `add`; kNoPlace for a place not held.
  std::size_t PlaceId(const velmaris::Finding& finding, bool add);

  velmaris::Severity m_Threshold = velmaris::Severity::kWarning;
  std::unordered_map<std::string, std::size_t> m_Places;
  std::unordered_map<Key, int, KeyHash> m_Counts;
  // The place met last, in pieces: the path before and after the index.
  bool m_LastValid = false;
  bool m_LastHasCut = false;
  std::string m_LastCode;
  std::string m_LastPrefix;
  std::string m_LastSuffix;
  std::size_t m_LastId = kNoPlace;
  std::string m_Scratch;
  Key m_Key{0, std::string()};  // reused, its text's storage with it
};

// The validator of the configuration in use (install it first). A limit
// stored in a form that cannot be used is told on standard error; the
// limit keeps its default.
velmaris::MethodValidator ToolValidator();

// How many findings a command writes before it counts the rest, one line
// a code: --max-findings N (0: all). Editing commands write 100 unless
// told; lint writes all unless told.
void SetFindingLimit(std::size_t limit);
std::size_t EditFindingLimit();
std::size_t LintFindingLimit();

// The findings past a limit, counted by code in the order first met.
class FindingsPastLimit {
 public:
  explicit FindingsPastLimit(std::size_t limit) : m_Limit(limit) {}
  // False when `finding` is past the limit (then it is counted).
  bool Take(const velmaris::Finding& finding);
  // "FILE: G106 warning: 1569 more not shown (--max-findings 0 shows
  // all)", one line a code; empty when none were held back.
  std::string Lines(const std::string& file) const;

 private:
  struct Rest {
    std::string m_Code;
    velmaris::Severity m_Severity;
    std::size_t m_Count;
  };
  std::size_t m_Limit;
  std::size_t m_Taken = 0;
  std::vector<Rest> m_Rest;
};

// For the editing commands: the findings at warning and above of the
// method as it is, before it is changed.
FindingBaseline WarningBaseline(const CVelMarisMethod& before);
// The findings at warning and above that `after` has and `before` (the
// baseline of the method as it was) has not, one FindingLine each on
// standard error. Never refuses anything.
void WarnIntroduced(const std::string& file, FindingBaseline before,
                    const CVelMarisMethod& after);
// The same for findings handed over one at a time, as the validator makes
// them: none is held, only the lines not yet written (up to about 1 MiB).
// What is left is written by Finish (and dropped without it, as when the
// edit fails half way).
class IntroducedWarnings {
 public:
  IntroducedWarnings(const std::string& file, FindingBaseline before);
  IntroducedWarnings(const IntroducedWarnings&) = delete;
  IntroducedWarnings& operator=(const IntroducedWarnings&) = delete;

  // The changed method's next finding.
  void Take(const velmaris::Finding& finding);
  // A visitor for MethodValidator::Validate that takes each finding.
  velmaris::MethodValidator::Visitor Visitor();
  // Holds `finding` of the method before the change too.
  void AddBefore(const velmaris::Finding& finding) { m_Before.Add(finding); }
  void Finish();

 private:
  const std::string& m_File;
  FindingBaseline m_Before;
  std::string m_Text;
  FindingsPastLimit m_Past{EditFindingLimit()};
};

// Writes `bytes` to standard error; a failure to do so is ignored.
void WriteStandardError(const std::string& bytes);

#endif  // LCMETHOD_FINDING_TEXT_H_
