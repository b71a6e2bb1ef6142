// What a transfer did and whether it stays within the adjustments a
// pharmacopoeia allows: the factors, every value it changed (old and new,
// as stored), the checks with original, new, limit and verdict, and notes
// (a dwell compensation, an injection delay to set by hand, what was kept).
//
// Text() is the report the tool prints and Python's str() gives; the faces
// build their JSON or dict from the members. Numbers in texts are written
// with '.', whatever the locale.
#ifndef VELMARIS_TRANSFER_TRANSFER_REPORT_H_
#define VELMARIS_TRANSFER_TRANSFER_REPORT_H_

#include <optional>
#include <string>
#include <vector>

#include "transfer/column.h"

namespace velmaris {

struct TransferFactor {
  std::string m_Name;     // "flow", "time", "injection volume"
  double m_Value = 1.0;
  std::string m_Formula;  // how it follows from the columns
};

struct TransferChange {
  std::string m_Label;  // "FlowRate", "row 3 Gradient Time"
  std::string m_Path;   // the stored value's path, as show prints it
  std::string m_Unit;   // "min", "ml/min", "\xC2\xB5l" (UTF-8)
  float m_Old = 0.0f;
  float m_New = 0.0f;
};

enum class TransferVerdict { kAllowed, kOutside, kNotChecked };

struct TransferCheck {
  std::string m_Name;  // "L/dp", "plate number", "flow", ...
  std::optional<double> m_Original;
  std::optional<double> m_New;
  // new / original - 1 where a limit is relative.
  std::optional<double> m_Change;
  std::string m_Limit;  // "-25 % to +50 % of the original"
  TransferVerdict m_Verdict = TransferVerdict::kNotChecked;
  std::string m_Reason;  // why not checked, or why outside
};

class TransferReport {
 public:
  Column m_From;
  Column m_To;
  bool m_Gradient = true;  // false: an isocratic method, isocratic rules
  std::vector<TransferFactor> m_Factors;
  std::vector<TransferChange> m_Changes;
  std::vector<TransferCheck> m_Checks;
  std::vector<std::string> m_Notes;

  // False when any check's verdict is kOutside: the new method is written
  // but is no allowed adjustment of the original.
  bool Allowed() const;
  std::string Text() const;

  static const char* VerdictText(TransferVerdict verdict);
};

}  // namespace velmaris

#endif  // VELMARIS_TRANSFER_TRANSFER_REPORT_H_
