/*
 * Runs the transfer and summary commands: argument texts become settings, the method file is
 * loaded, the transfer library computes, and the result goes out as text or JSON. Both commands
 * keep the same order, configuration first, then the arguments, then loading the method, so a
 * mistyped argument is reported before the method is read. Failures of the library arrive as
 * TransferError and leave as ToolError, which also carries the tool's own usage errors.
 * CommandTransfer writes the new method before it reports, and its return value tells whether the
 * adjustments stayed within the limits.
 */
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
#include "transfer/run_summary.h"
#include "transfer/transfer_error.h"

using velmaris::Column;
using velmaris::TransferError;

namespace {

// A plain number ("0.2", "12000"), read the same in every locale.
std::optional<double> NumberArgument(const std::string& text, const char* argument) {
  // An empty text means the option was not given, which stays distinct from a given "0".
  if (text.empty()) return std::nullopt;
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  // The whole text has to be consumed, so "0.2ml" stops at the "m" and is refused. from_chars also
  // reads "inf" and "nan", hence the finite test, and reports "1e999" as out of range. Sign and
  // limits are not judged here: "-1" passes and is left to the user of the value.
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) {
    throw ToolError(ToolError::kUsage,
                    std::string(argument) + ": \"" + text + "\" is not a number");
  }
  return value;
}

// A failure of the transfer library as the tool reports it: a bad argument
// is a usage error, the rest is the file's.
ToolError ToolErrorOf(const std::string& file, const char* command, const TransferError& error) {
  // Only kArgument depends on what was typed, so its message names the command alone; the other
  // kinds name the file too, since the same arguments may work on another method.
  if (error.GetKind() == TransferError::Kind::kArgument) {
    return ToolError(ToolError::kUsage, std::string(command) + ": " + error.what());
  }
  return ToolError(ToolError::kFile, file + ": " + command + ": " + error.what());
}

// Floats in JSON as their shortest text reads back: 0.29773 rather than the
// double nearest to the float.
nlohmann::json FloatJson(float value) {
  // JSON has no infinity or NaN, so these go out as strings; a reader of "old" and "new" has to
  // accept a string as well as a number.
  if (!std::isfinite(value)) return velmaris::FloatText(value);
  // Widening the float directly would show digits nobody stored: 0.1f becomes 0.10000000149011612.
  // Going through the text gives the double nearest to the short decimal, which dump prints as
  // 0.1.
  const std::string text = velmaris::FloatText(value);
  double number = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

// An absent value becomes null, so the key is there either way and a script need not test for it.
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
  // The same call decides CommandTransfer's return value, so the JSON and the exit status agree.
  json["allowed"] = report.Allowed();
  // The replace handler puts U+FFFD where a string is not valid UTF-8, for instance in a path. The
  // default handler would throw, and the report would be lost after the method had already been
  // written.
  return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string SummaryJson(const velmaris::RunSummary& run) {
  static const char* const kChannels[] = {"A", "B", "C", "D"};
  nlohmann::json json;
  json["run_time"] = run.m_RunTime;
  json["injections"] = run.m_Injections;
  // The index 0 to 3 means channels A to D in m_Volume and m_Slope alike. Figures without the
  // suffix are for one run, the others are multiplied by the injection count: 12.5 for one run
  // gives 75 for 6 injections.
  for (int c = 0; c < 4; ++c) {
    json["volume"][kChannels[c]] = run.m_Volume[c];
    json["volume_all_injections"][kChannels[c]] = run.m_Volume[c] * run.m_Injections;
  }
  json["total_volume"] = run.m_TotalVolume;
  json["total_volume_all_injections"] = run.m_TotalVolume * run.m_Injections;
  json["segments"] = nlohmann::json::array();
  for (const velmaris::SegmentSlope& segment : run.m_Segments) {
    nlohmann::json slope;
    for (int c = 0; c < 4; ++c) slope[kChannels[c]] = segment.m_Slope[c];
    json["segments"].push_back(
        {{"start", segment.m_Start}, {"end", segment.m_End}, {"slope", slope}});
  }
  json["gradient_start"] = run.m_GradientStart;
  json["gradient_end"] = run.m_GradientEnd;
  json["gradient_volume"] = run.m_GradientVolume;
  json["start_flow"] = run.m_StartFlow;
  json["column"] = run.m_Column ? nlohmann::json(run.m_Column->Text()) : nlohmann::json(nullptr);
  // Without a column these keys are left out altogether, while "column" itself is null.
  if (run.m_Column) {
    json["void_fraction"] = run.m_VoidFraction;
    json["void_volume"] = run.m_VoidVolume;
    // Dividing by a void volume of 0 would give infinity or NaN, so null is written instead.
    json["gradient_column_volumes"] =
        run.m_VoidVolume > 0 ? nlohmann::json(run.m_GradientVolume / run.m_VoidVolume)
                             : nlohmann::json(nullptr);
    json["equilibration_volumes"] = run.m_EquilibrationVolumes;
  }
  json["equilibration_time"] = OptionalJson(run.m_EquilibrationTime);
  json["dwell"] = OptionalJson(run.m_Dwell);
  json["dwell_time"] = OptionalJson(run.m_DwellTime);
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
  // The files are compared, not the spelling of their paths, so a link to FILE is caught, with
  // --force as well. When OUT does not exist yet, the call reports an error and returns false;
  // same_error is ignored because that is the usual case of a new file.
  if (std::filesystem::equivalent(std::filesystem::u8path(transfer.m_File),
                                  std::filesystem::u8path(transfer.m_Output), same_error)) {
    throw ToolError(ToolError::kUsage, "transfer: OUT " + transfer.m_Output +
                                           " is FILE itself: a transfer never "
                                           "replaces the original");
  }
  velmaris::TransferSettings settings;
  try {
    // Column::Parse throws TransferError and needs the translation below; NumberArgument throws
    // ToolError by itself and can stay outside the try.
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
    // The result is saved only after this call has returned, so a refused transfer writes no file.
    report = velmaris::TransferMethod(method, settings, &result);
  } catch (const TransferError& error) {
    throw ToolErrorOf(transfer.m_File, "transfer", error);
  }
  WriteTransferred(transfer.m_Output, result, transfer.m_Force);
  ReportChange(transfer.m_Output,
               transfer.m_Json ? TransferJson(transfer.m_Output, report)
                               : transfer.m_Output + ": " + report.Text());
  // A result outside the limits has been saved and reported like any other; only the return value
  // differs.
  return report.Allowed() ? 0 : ToolError::kDifferent;
}

int CommandSummary(const GlobalOptions& options, const SummaryOptions& summary) {
  UseConfiguration(options);
  velmaris::SummarySettings settings;
  // Without the option, the injection count keeps the default of SummarySettings.
  if (!summary.m_Injections.empty()) {
    int injections = 0;
    std::string error;
    if (!velmaris::ParseIntText(summary.m_Injections, &injections, &error)) {
      throw ToolError(ToolError::kUsage,
                      "summary: --injections: \"" + summary.m_Injections + "\": " + error);
    }
    settings.m_Injections = injections;
  }
  try {
    if (!summary.m_Column.empty()) {
      settings.m_Column = Column::Parse(summary.m_Column, "--column");
    }
  } catch (const TransferError& error) {
    throw ToolErrorOf(summary.m_File, "summary", error);
  }
  settings.m_Dwell = NumberArgument(summary.m_Dwell, "--dwell");
  // The condition tests whether a value is present, not whether it is nonzero: "--void-fraction 0"
  // replaces the default and is passed on to RunSummary.
  if (auto fraction = NumberArgument(summary.m_VoidFraction, "--void-fraction")) {
    settings.m_VoidFraction = *fraction;
  }
  if (auto volumes = NumberArgument(summary.m_Equilibration, "--equilibration")) {
    settings.m_EquilibrationVolumes = *volumes;
  }
  CVelMarisMethod method;
  LoadMethodFile(summary.m_File, &method);
  try {
    // The summary is complete before any output starts, so a refusal by RunSummary prints no
    // partial result.
    const velmaris::RunSummary run(method, settings);
    WriteStandardOutput(summary.m_Json ? SummaryJson(run) : run.Text());
  } catch (const TransferError& error) {
    throw ToolErrorOf(summary.m_File, "summary", error);
  }
  return 0;
}
