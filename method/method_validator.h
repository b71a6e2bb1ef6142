// Method validation: every value of a method that the instrument cannot
// run, that contradicts another, or that is plausible but probably a
// mistake, each as a Finding (validation_finding.h) of one of the rules of
// validation_rule.h.
//
// Opt-in and read-only: nothing else in the library validates, and
// validating changes no method, file or configuration. A validator holds
// what the rules need besides the method: the instrument limits
// (validation_limits.h) and the configured gradient type, which decides
// the solvent channels a timetable row mixes. FromConfiguration reads both
// from the configuration in use; an absent gradient type counts as 4
// (quaternary) and, unlike the prints, is not written back.
//
// Findings come in the method's stored order: components in the order of
// the method's fields, values in the order of each field table, timetable
// rows by stored index, and findings of one value by rule. A gradient
// validated on its own, without the pump's run time, skips the stop-time
// rule (G106). Cost: linear in the rows, plus a sort of the times when the
// stored rows are out of time order.
//
// Each Validate has two forms: one returns the findings as a list, the
// other hands each finding to a visitor as soon as its place in that order
// is settled, so that a caller who looks at each finding once need not
// hold them all (a large timetable has several per row). Both give the
// same findings in the same order; the list form is built on the other.
// The visitor runs on the validating thread; what it throws leaves
// Validate at once, with no further finding handed on.
//
// A validator is immutable once built; Validate may run on several threads
// at once, each on its own method.
#ifndef VELMARIS_METHOD_METHOD_VALIDATOR_H_
#define VELMARIS_METHOD_METHOD_VALIDATOR_H_

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "host/runtime/export.h"
#include "method/validation_finding.h"
#include "method/validation_limits.h"

class CVelMarisMethod;
class CVelMarisInitialConditions;
class CVelMarisGradient;
class CVelMarisGradientTable;
class CVelMarisInitialEvents;
class CTavikAutoSamplerInitialCons;
class CVelMarisUVDetectorMethod;
class CTavikAutoSamplerMethodConfig;

namespace velmaris {

class VELMARIS_METHOD_API MethodValidator {
 public:
  // Default limits, gradient type 4.
  MethodValidator();
  MethodValidator(ValidationLimits limits, int gradient_type);
  // The limits and the gradient type of the configuration in use.
  static MethodValidator FromConfiguration();

  const ValidationLimits& Limits() const { return m_Limits; }
  int GradientType() const { return m_GradientType; }
  // Why the gradient type is 4 by default: empty when it was read (or not
  // asked for), else as ValidationLimits::Reason.
  const std::string& GradientTypeReason() const { return m_GradientTypeReason; }

  // Takes each finding, which it may move from.
  using Visitor = std::function<void(Finding&)>;

  std::vector<Finding> Validate(const CVelMarisMethod& method) const;
  std::vector<Finding> Validate(const CVelMarisInitialConditions& pump) const;
  // `run_time`: the pump's run time in minutes, for the stop-time rule; NaN
  // skips that rule.
  std::vector<Finding> Validate(
      const CVelMarisGradient& gradient,
      float run_time = std::numeric_limits<float>::quiet_NaN()) const;
  std::vector<Finding> Validate(const CVelMarisInitialEvents& events) const;
  std::vector<Finding> Validate(const CTavikAutoSamplerInitialCons& sampler) const;
  std::vector<Finding> Validate(const CVelMarisUVDetectorMethod& detector) const;
  std::vector<Finding> Validate(const CTavikAutoSamplerMethodConfig& config) const;

  void Validate(const CVelMarisMethod& method, const Visitor& visit) const;
  void Validate(const CVelMarisInitialConditions& pump, const Visitor& visit) const;
  void Validate(const CVelMarisGradient& gradient, float run_time,
                const Visitor& visit) const;
  void Validate(const CVelMarisInitialEvents& events, const Visitor& visit) const;
  void Validate(const CTavikAutoSamplerInitialCons& sampler, const Visitor& visit) const;
  void Validate(const CVelMarisUVDetectorMethod& detector, const Visitor& visit) const;
  void Validate(const CTavikAutoSamplerMethodConfig& config, const Visitor& visit) const;

 private:
  class Collector;

  // The findings of one component on its own, under its stored name.
  template <class Component>
  void ValidateAlone(const Component& component, const Visitor& visit) const;

  void Check(const CVelMarisInitialConditions& pump, Collector& out) const;
  // `table`: a copy of the program's table, read row by row.
  void Check(const CVelMarisGradient& gradient, CVelMarisGradientTable& table,
             float run_time, Collector& out) const;
  void Check(const CVelMarisInitialEvents& events, Collector& out) const;
  void Check(const CTavikAutoSamplerInitialCons& sampler, Collector& out) const;
  void Check(const CVelMarisUVDetectorMethod& detector, Collector& out) const;
  void Check(const CTavikAutoSamplerMethodConfig& config, Collector& out) const;

  ValidationLimits m_Limits;
  int m_GradientType = 4;
  std::string m_GradientTypeReason;
};

// Validate under the configuration in use: MethodValidator::
// FromConfiguration().Validate(method).
VELMARIS_METHOD_API std::vector<Finding> ValidateMethod(
    const CVelMarisMethod& method);

}  // namespace velmaris

#endif  // VELMARIS_METHOD_METHOD_VALIDATOR_H_
