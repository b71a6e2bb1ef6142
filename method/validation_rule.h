// The rules of method validation (method_validator.h), as one table: each
// rule's stable code, its severity, the stored values it looks at, when it
// finds something, and the bounds it holds them to, fixed ones in words and
// configurable ones as the limits of validation_limits.h. docs/validation.md
// is tested against this table, so the two cannot drift apart.
//
// Codes are stable: a rule that goes away leaves its code unused, and a
// new rule takes a new code. The letter names the part of the line: P pump
// initial conditions, G gradient timetable, E event outputs, S autosampler,
// D UV detector.
#ifndef VELMARIS_METHOD_VALIDATION_RULE_H_
#define VELMARIS_METHOD_VALIDATION_RULE_H_

#include <cstddef>
#include <vector>

#include "host/runtime/export.h"
#include "method/validation_finding.h"
#include "method/validation_limits.h"

namespace velmaris {

struct VELMARIS_METHOD_API ValidationRule {
  const char* m_Code;
  Severity m_Severity;
  // The stored values looked at, by component and field name.
  const char* m_Values;
  // When the rule finds something.
  const char* m_When;
  // The fixed bounds in words; empty when the rule has none.
  const char* m_Bounds;
  // The configurable bounds, m_LimitCount of them.
  ValidationLimits::Limit m_Limits[2];
  std::size_t m_LimitCount;
};

// Every rule, by part of the line in the method's stored order.
VELMARIS_METHOD_API const std::vector<ValidationRule>& ValidationRules();
// The rule of `code`, or null.
VELMARIS_METHOD_API const ValidationRule* FindValidationRule(const char* code);

}  // namespace velmaris

#endif  // VELMARIS_METHOD_VALIDATION_RULE_H_
