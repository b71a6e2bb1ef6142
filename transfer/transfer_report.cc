/*
 * Writes a filled-in report as text and draws the overall verdict from its checks. Text() goes
 * through factors, changes, checks and notes in the order they were added, then ends with the
 * verdict that Allowed() gives. Nothing is recalculated, so the members must be complete before
 * either is called.
 */
#include "transfer/transfer_report.h"

#include "host/text/value_text.h"
#include "transfer/number_text.h"

namespace velmaris {

bool TransferReport::Allowed() const {
  for (const TransferCheck& check : m_Checks) {
    // Only kOutside counts against the transfer: a check that was not made leaves it allowed, and
    // so does an empty list.
    if (check.m_Verdict == TransferVerdict::kOutside) return false;
  }
  return true;
}

const char* TransferReport::VerdictText(TransferVerdict verdict) {
  switch (verdict) {
    case TransferVerdict::kAllowed:
      return "allowed";
    case TransferVerdict::kOutside:
      return "outside";
    // Leaves the switch to share the return below, which also covers a value that is none of the
    // enumerators.
    case TransferVerdict::kNotChecked:
      break;
  }
  return "not checked";
}

std::string TransferReport::Text() const {
  std::string text = "transfer " + m_From.Text() + " \xE2\x86\x92 " + m_To.Text() +
                     (m_Gradient ? " (gradient method)\n" : " (isocratic method)\n");
  text += "factors:\n";
  for (const TransferFactor& factor : m_Factors) {
    text += "  " + factor.m_Name + " " + SignificantText(factor.m_Value, 5) + " = " +
            factor.m_Formula + "\n";
  }
  text += "changed values:\n";
  for (const TransferChange& change : m_Changes) {
    text += "  " + change.m_Label + " " + FloatText(change.m_Old) + " \xE2\x86\x92 " +
            FloatText(change.m_New) + " " + change.m_Unit + "\n";
  }
  text += "checks:\n";
  for (const TransferCheck& check : m_Checks) {
    text += "  " + check.m_Name + ":";
    // Each part appears only if it was set, for example "L/dp: 30000 → 29412 (-1.96 %)" followed
    // by the limit and the verdict.
    if (check.m_Original) text += " " + SignificantText(*check.m_Original, 5);
    if (check.m_New) text += " \xE2\x86\x92 " + SignificantText(*check.m_New, 5);
    if (check.m_Change) text += " (" + PercentChangeText(*check.m_Change) + ")";
    if (!check.m_Limit.empty()) text += ", limit " + check.m_Limit;
    text += std::string(": ") + VerdictText(check.m_Verdict);
    if (!check.m_Reason.empty()) text += " (" + check.m_Reason + ")";
    text += "\n";
  }
  for (const std::string& note : m_Notes) text += "note: " + note + "\n";
  text += Allowed() ? "verdict: within the allowed adjustments\n"
                    : "verdict: outside the allowed adjustments (a new method to "
                      "validate, not an adjustment)\n";
  return text;
}

}  // namespace velmaris
