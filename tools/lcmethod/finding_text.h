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

#include <string>
#include <vector>

#include "method/method_validator.h"
#include "method/validation_finding.h"
#include "method/velmaris_method.h"

// One line, ending in "\n".
std::string FindingLine(const std::string& file, const velmaris::Finding& finding);
// One JSON object on one line, without a line end.
std::string FindingJson(const std::string& file, const velmaris::Finding& finding);

// The findings at or above `threshold`; the second form keeps them in the
// vector given, without a copy of each (a large method has many).
std::vector<velmaris::Finding> AtLeast(const std::vector<velmaris::Finding>& findings,
                                       velmaris::Severity threshold);
std::vector<velmaris::Finding> AtLeast(std::vector<velmaris::Finding>&& findings,
                                       velmaris::Severity threshold);

// The findings of `after` at or above `threshold` that `before` does not
// have at or above it. A finding is matched by its code, its path without
// the row index, and its value, as often as it occurs: rows that only moved
// (a row added before them) bring nothing new.
std::vector<velmaris::Finding> Introduced(const std::vector<velmaris::Finding>& before,
                                          const std::vector<velmaris::Finding>& after,
                                          velmaris::Severity threshold);

// The validator of the configuration in use (install it first). A limit
// stored in a form that cannot be used is told on standard error; the
// limit keeps its default.
velmaris::MethodValidator ToolValidator();

// For the editing commands: the findings at warning and above that `after`
// has and `before` (the findings of the method as it was) has not, one
// FindingLine each on standard error. Never refuses anything.
void WarnIntroduced(const std::string& file, const std::vector<velmaris::Finding>& before,
                    const CVelMarisMethod& after);

// Writes `bytes` to standard error; a failure to do so is ignored.
void WriteStandardError(const std::string& bytes);

#endif  // LCMETHOD_FINDING_TEXT_H_
