#include "tools/lcmethod/transfer_command.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "host/text/value_text.h"
#include "tools/lcmethod/method_file.h"
#include "tools/lcmethod/tool_error.h"
#include "transfer/method_transfer.h"
#include "transfer/transfer_error.h"

using velmaris::Column;
using velmaris::TransferError;

namespace {

// A plain number ("0.2", "12000"), read the same in every locale.
std::optional<double> NumberArgument(const std::string& text, const char* argument) {
  if (text.empty()) return std::nullopt;
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) {
    throw ToolError(ToolError::kUsage,
                    std::string(argument) + ": \"" + text + "\" is not a number");
  }
  return value;
}

// A failure of the transfer library as the tool reports it: a bad argument
// is a usage error, the rest is the file's.
ToolError ToolErrorOf(const std::string& file, const char* command, const TransferError& error) {
  if (error.GetKind() == TransferError::Kind::kArgument) {
    return ToolError(ToolError::kUsage, std::string(command) + ": " + error.what());
  }
  return ToolError(ToolError::kFile, file + ": " + command + ": " + error.what());
}

// Floats in JSON as their shortest text reads back: 0.29773 rather than the
// double nearest to the float.
nlohmann::json FloatJson(float value) {
  if (!std::isfinite(value)) return velmaris::FloatText(value);
  const std::string text = velmaris::FloatText(value);
  double number = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

nlohmann::json OptionalJson(const std::optional<double>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

std::string TransferJson(const std::string& out, const velmaris::TransferReport& report) {
  nlohmann::json json;
  json["out"] = out;
  json["from"] = report.m_From.Text();
  json["to"] = report.m_To.Text();
  json["gradient"] = report.m_Gradient;
  json["factors"] = nlohmann::json::array();
  for (const velmaris::TransferFactor& factor : report.m_Factors) {
    json["factors"].push_back(
        {{"name", factor.m_Name}, {"value", factor.m_Value}, {"formula", factor.m_Formula}});
  }
  json["changes"] = nlohmann::json::array();
  for (const velmaris::TransferChange& change : report.m_Changes) {
    json["changes"].push_back({{"path", change.m_Path},
                               {"label", change.m_Label},
                               {"unit", change.m_Unit},
                               {"old", FloatJson(change.m_Old)},
                               {"new", FloatJson(change.m_New)}});
  }
  json["checks"] = nlohmann::json::array();
  for (const velmaris::TransferCheck& check : report.m_Checks) {
    json["checks"].push_back(
        {{"name", check.m_Name},
         {"original", OptionalJson(check.m_Original)},
         {"new", OptionalJson(check.m_New)},
         {"change", OptionalJson(check.m_Change)},
         {"limit", check.m_Limit},
         {"verdict", velmaris::TransferReport::VerdictText(check.m_Verdict)},
         {"reason", check.m_Reason}});
  }
  json["notes"] = report.m_Notes;
  json["allowed"] = report.Allowed();
  return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// The one place a transferred method is written: a new file unless
// `replace` (--force), by the tool's no-replace road.
void WriteTransferred(const std::string& out, CVelMarisMethod& method, bool replace) {
  SaveMethodFile(out, method, replace);
}

}  // namespace

int CommandTransfer(const GlobalOptions& options, const TransferOptions& transfer) {
  UseConfiguration(options);
  if (transfer.m_Output.empty() || transfer.m_Output == "-") {
    throw ToolError(ToolError::kUsage,
                    "transfer: -o OUT names the new method file (a method is not "
                    "written to standard output)");
  }
  std::error_code same_error;
  if (std::filesystem::equivalent(std::filesystem::u8path(transfer.m_File),
                                  std::filesystem::u8path(transfer.m_Output), same_error)) {
    throw ToolError(ToolError::kUsage, "transfer: OUT " + transfer.m_Output +
                                           " is FILE itself: a transfer never "
                                           "replaces the original");
  }
  velmaris::TransferSettings settings;
  try {
    settings.m_From = Column::Parse(transfer.m_From, "--from");
    settings.m_To = Column::Parse(transfer.m_To, "--to");
  } catch (const TransferError& error) {
    throw ToolErrorOf(transfer.m_File, "transfer", error);
  }
  settings.m_DwellFrom = NumberArgument(transfer.m_DwellFrom, "--dwell-from");
  settings.m_DwellTo = NumberArgument(transfer.m_DwellTo, "--dwell-to");
  settings.m_Flow = NumberArgument(transfer.m_Flow, "--flow");
  settings.m_PlatesFrom = NumberArgument(transfer.m_PlatesFrom, "--plates-from");
  settings.m_PlatesTo = NumberArgument(transfer.m_PlatesTo, "--plates-to");

  CVelMarisMethod method;
  LoadMethodFile(transfer.m_File, &method);
  CVelMarisMethod result;
  velmaris::TransferReport report;
  try {
    report = velmaris::TransferMethod(method, settings, &result);
  } catch (const TransferError& error) {
    throw ToolErrorOf(transfer.m_File, "transfer", error);
  }
  WriteTransferred(transfer.m_Output, result, transfer.m_Force);
  ReportChange(transfer.m_Output,
               transfer.m_Json ? TransferJson(transfer.m_Output, report)
                               : transfer.m_Output + ": " + report.Text());
  return report.Allowed() ? 0 : ToolError::kDifferent;
}

int CommandSummary(const GlobalOptions&, const SummaryOptions&) {
  throw ToolError(ToolError::kUsage, "summary: not yet");
}
