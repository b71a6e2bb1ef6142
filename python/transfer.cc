// Method transfer and run arithmetic from Python: velmaris.transfer(...)
// gives the new method and the report of what it did, m.summary(...) what
// a run and a sequence of runs consume. Both are the transfer library's
// (transfer/method_transfer.h, transfer/run_summary.h), which the tool
// runs too, so that both faces say the same.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "python/bindings.h"
#include "python/method_state.h"
#include "transfer/method_transfer.h"
#include "transfer/run_summary.h"
#include "transfer/transfer_error.h"

namespace py = pybind11;

namespace velmaris_python {

namespace {

// Indexed by channel number; the order must match the four-element arrays that Channels() reads.
constexpr const char* kChannels[] = {"A", "B", "C", "D"};

// An empty optional becomes None, so Python can tell a missing number from 0.0. Both branches are
// cast to py::object to give ?: one type.
py::object Optional(const std::optional<double>& value) {
  return value ? py::object(py::float_(*value)) : py::object(py::none());
}

// The library names arguments as the tool spells them; Python's keywords
// are spelt otherwise.
std::string PythonNames(std::string message) {
  // Longer spellings must come before their prefixes. Were --dwell first, "--dwell-from" would
  // turn into "dwell-from" and the entry for --dwell-from would no longer match it.
  static const std::pair<const char*, const char*> kNames[] = {
      {"--dwell-from", "dwell_from"},   {"--dwell-to", "dwell_to"},
      {"--plates-from", "plates_from"}, {"--plates-to", "plates_to"},
      {"--void-fraction", "void_fraction"}, {"--equilibration", "equilibration"},
      {"--injections", "injections"},   {"--column", "column"},
      {"--dwell", "dwell"},             {"--flow", "flow"}};
  for (const auto& [tool, python] : kNames) {
    // Each search goes on from the last replacement. The Python names hold no leading dashes, so
    // replaced text is not matched again and the loop ends.
    for (std::size_t at = message.find(tool); at != std::string::npos;
         at = message.find(tool, at)) {
      message.replace(at, std::string(tool).size(), python);
    }
  }
  return message;
}

// A bad column text becomes a ValueError. The caller passes the argument in Python's spelling, so
// this message does not go through PythonNames.
velmaris::Column ColumnOf(const std::string& text, const char* argument) {
  try {
    return velmaris::Column::Parse(text, argument);
  } catch (const velmaris::TransferError& error) {
    throw py::value_error(error.what());
  }
}

// Gives a new method and its report; self is read and not changed. A TransferError becomes a
// ValueError, while other exceptions pass through.
py::tuple Transfer(MethodState& self, const std::string& from, const std::string& to,
                   std::optional<double> dwell_from, std::optional<double> dwell_to,
                   std::optional<double> flow, std::optional<double> plates_from,
                   std::optional<double> plates_to) {
  velmaris::TransferSettings settings;
  // Both columns are parsed before the method is locked, so a bad text never gets that far; `from`
  // is a keyword in Python, hence the trailing underscore.
  settings.m_From = ColumnOf(from, "from_");
  settings.m_To = ColumnOf(to, "to");
  // The optionals go on as they are: an argument left out stays empty, which differs from a given
  // 0.
  settings.m_DwellFrom = dwell_from;
  settings.m_DwellTo = dwell_to;
  settings.m_Flow = flow;
  settings.m_PlatesFrom = plates_from;
  settings.m_PlatesTo = plates_to;
  CVelMarisMethod result;
  velmaris::TransferReport report;
  try {
    // Held only for the transfer itself: leaving the block, by success or exception, frees the
    // state before Python objects are made.
    Access access(self);
    report = velmaris::TransferMethod(self.Read(), settings, &result);
  } catch (const velmaris::TransferError& error) {
    throw py::value_error(PythonNames(error.what()));
  }
  // The result gets a MethodState of its own, so the new method and the old share no state.
  return py::make_tuple(std::make_shared<MethodState>(result), report);
}

// Takes the same path as Transfer: settings first, then the library under the lock, with its
// errors turned into ValueError.
std::shared_ptr<velmaris::RunSummary> Summary(MethodState& self, int injections,
                                              std::optional<std::string> column,
                                              std::optional<double> dwell,
                                              double void_fraction, double equilibration) {
  velmaris::SummarySettings settings;
  settings.m_Injections = injections;
  // Without a column m_Column stays unset, and the properties that rest on it give None.
  // void_fraction and equilibration are passed on in either case.
  if (column) settings.m_Column = ColumnOf(*column, "column");
  settings.m_Dwell = dwell;
  settings.m_VoidFraction = void_fraction;
  settings.m_EquilibrationVolumes = equilibration;
  try {
    Access access(self);
    return std::make_shared<velmaris::RunSummary>(self.Read(), settings);
  } catch (const velmaris::TransferError& error) {
    throw py::value_error(PythonNames(error.what()));
  }
}

// times is 1 for one run and the number of injections for a sequence: 12.25 ml of B becomes 1225
// ml for 100. The parameter type admits arrays of exactly four.
py::dict Channels(const double (&values)[4], double times) {
  py::dict out;
  for (int c = 0; c < 4; ++c) out[kChannels[c]] = values[c] * times;
  return out;
}

}  // namespace

// The result classes come first, then the functions that make them. Method must already be in the
// module, because summary() is added to it at the end.
void BindTransfer(py::module_& module) {
  using velmaris::RunSummary;
  using velmaris::TransferReport;

  py::class_<TransferReport>(
      module, "TransferReport",
      "What velmaris.transfer did: factors, changed values, the checks of "
      "the allowed adjustments and notes; str() is the report lcmethod "
      "transfer prints.")
      .def_property_readonly("allowed", &TransferReport::Allowed,
                             "False when a check's verdict is 'outside'.")
      .def_property_readonly("gradient",
                             [](const TransferReport& r) { return r.m_Gradient; },
                             "False for an isocratic method (isocratic rules).")
      .def_property_readonly(
          "factors",
          [](const TransferReport& r) {
            // Built afresh on each read, so changing the dict leaves the report as it was. A name
            // that occurred twice would keep its last value.
            py::dict out;
            for (const auto& factor : r.m_Factors) out[py::str(factor.m_Name)] = factor.m_Value;
            return out;
          },
          "{'flow': ..., 'time': ..., 'injection volume': ...}")
      .def_property_readonly(
          "changes",
          [](const TransferReport& r) {
            py::list out;
            for (const auto& change : r.m_Changes) {
              py::dict item;
              item["path"] = change.m_Path;
              item["label"] = change.m_Label;
              item["unit"] = change.m_Unit;
              item["old"] = change.m_Old;
              item["new"] = change.m_New;
              out.append(item);
            }
            return out;
          },
          "Every changed value: path, label, unit, old, new.")
      .def_property_readonly(
          "checks",
          [](const TransferReport& r) {
            py::list out;
            for (const auto& check : r.m_Checks) {
              py::dict item;
              item["name"] = check.m_Name;
              // These three are optional in the report and read None when absent, so test for None
              // before comparing them.
              item["original"] = Optional(check.m_Original);
              item["new"] = Optional(check.m_New);
              item["change"] = Optional(check.m_Change);
              item["limit"] = check.m_Limit;
              item["verdict"] = TransferReport::VerdictText(check.m_Verdict);
              item["reason"] = check.m_Reason;
              out.append(item);
            }
            return out;
          },
          "The checks: name, original, new, change, limit, verdict "
          "('allowed', 'outside', 'not checked'), reason.")
      .def_property_readonly("notes", [](const TransferReport& r) { return r.m_Notes; },
                             "What the transfer made up or kept, and what to do by hand.")
      .def("__str__", &TransferReport::Text)
      .def("__repr__", [](const TransferReport& r) {
        // The last word follows Allowed() alone, so a report with unchecked items but none outside
        // reads "allowed".
        return std::string("<velmaris.TransferReport ") + r.m_From.Text() + " -> " +
               r.m_To.Text() + (r.Allowed() ? " allowed>" : " outside>");
      });

  // All but the method must be given by keyword, so the two column texts cannot be swapped by
  // position. In the example below the flow factor is (2.1^2 * 5) / (4.6^2 * 3.5) = 22.05 / 74.06
  // = 0.29773, and the time factor (1 / 0.29773) * (100 * 2.1^2) / (150 * 4.6^2) = 0.46667. L/dp
  // goes from 150/5 = 30 to 100/3.5 = 28.57, a change of -4.8 %.
  module.def("transfer", &Transfer, py::arg("method"), py::kw_only(), py::arg("from_"),
             py::arg("to"), py::arg("dwell_from") = py::none(),
             py::arg("dwell_to") = py::none(), py::arg("flow") = py::none(),
             py::arg("plates_from") = py::none(), py::arg("plates_to") = py::none(),
             R"doc(The method moved to another column: (new_method, report).

Columns are texts LENGTHxDIAMETER/PARTICLE (mm, mm, um), with 'spp' for
superficially porous particles. Every flow becomes F2 = F1 (dc2^2 dp1) /
(dc1^2 dp2), every row time and the stop time t2 = t1 (F1/F2) (L2 dc2^2) /
(L1 dc1^2), the injection volume V2 = V1 (L2 dc2^2) / (L1 dc1^2); the
rest is kept. With dwell_from and dwell_to (ml, both or neither) the
difference is made up: a hold at the start, or an injection delay in the
notes. flow sets the new initial flow by hand. The method given is never
changed. ValueError names a bad argument, a value that cannot be scaled
or a result a method cannot store.

>>> m = velmaris.Method()
>>> m.initial_conditions.flow_rate = 1.0
>>> m.gradient.table.add(time=0.0, b=5, flow=1.0)
0
>>> m.gradient.table.add(time=15.0, b=95, flow=1.0)
1
>>> new, report = velmaris.transfer(m, from_="150x4.6/5", to="100x2.1/3.5")
>>> round(report.factors["flow"], 5), round(report.factors["time"], 5)
(0.29773, 0.46667)
>>> [c["verdict"] for c in report.checks if c["name"] == "L/dp"]
['allowed']
)doc");

  // The shared_ptr holder has to stay as long as Summary() returns one, since pybind11 needs the
  // two to agree.
  py::class_<RunSummary, std::shared_ptr<RunSummary>>(
      module, "RunSummary",
      "What one run and a sequence of runs consume (Method.summary); str() "
      "is the report lcmethod summary prints.")
      .def_property_readonly("run_time", [](const RunSummary& s) { return s.m_RunTime; },
                             "min, where the course ends (the stop time).")
      .def_property_readonly("injections", [](const RunSummary& s) { return s.m_Injections; },
                             "The number of runs volume_all_injections is for.")
      .def_property_readonly("volume", [](const RunSummary& s) { return Channels(s.m_Volume, 1); },
                             "ml per run, {'A': ..., 'B': ..., 'C': ..., 'D': ...}")
      .def_property_readonly(
          "volume_all_injections",
          [](const RunSummary& s) { return Channels(s.m_Volume, s.m_Injections); },
          "ml for all injections")
      .def_property_readonly("total_volume", [](const RunSummary& s) { return s.m_TotalVolume; },
                             "ml per run, the integral of the flow.")
      .def_property_readonly(
          "segments",
          [](const RunSummary& s) {
            py::list out;
            for (const auto& segment : s.m_Segments) {
              py::dict item;
              item["start"] = segment.m_Start;
              item["end"] = segment.m_End;
              // A slope is a rate, so it keeps factor 1 and does not grow with the injections.
              item["slope"] = Channels(segment.m_Slope, 1);
              out.append(item);
            }
            return out;
          },
          "Each segment of nonzero length: start, end (min), slope (%/min per channel).")
      .def_property_readonly("gradient_start", [](const RunSummary& s) { return s.m_GradientStart; },
                             "min, the start of the first segment in which a share changes.")
      .def_property_readonly("gradient_end", [](const RunSummary& s) { return s.m_GradientEnd; },
                             "min, the end of the last segment in which a share changes.")
      .def_property_readonly("gradient_volume",
                             [](const RunSummary& s) { return s.m_GradientVolume; },
                             "ml the pump delivers from gradient_start to gradient_end.")
      .def_property_readonly("void_volume",
                             [](const RunSummary& s) {
                               // Tested by the column, as m_VoidVolume is a plain number that
                               // cannot say it is missing.
                               return s.m_Column ? py::object(py::float_(s.m_VoidVolume))
                                                 : py::object(py::none());
                             },
                             "ml, the column's void volume; None without a column.")
      .def_property_readonly(
          "gradient_column_volumes",
          [](const RunSummary& s) {
            // The second test keeps a void volume of 0 from being divided by. 15 ml of gradient
            // over 1.6951 ml of void volume is 8.85 column volumes.
            return s.m_Column && s.m_VoidVolume > 0
                       ? py::object(py::float_(s.m_GradientVolume / s.m_VoidVolume))
                       : py::object(py::none());
          },
          "The gradient volume in column volumes; None without a column.")
      .def_property_readonly("dwell_time", [](const RunSummary& s) { return Optional(s.m_DwellTime); },
                             "min, the dwell volume at the flow at 0; None without dwell.")
      .def_property_readonly("equilibration_time",
                             [](const RunSummary& s) { return Optional(s.m_EquilibrationTime); },
                             "min, N column volumes plus the dwell volume at the flow at 0; "
                             "None without a column.")
      .def("__str__", &RunSummary::Text)
      .def("__repr__", [](const RunSummary& s) {
        return "<velmaris.RunSummary " + std::to_string(s.m_RunTime) + " min>";
      });

  // Borrows the class that is already registered and adds to it; registering MethodState again
  // would fail. The template arguments must repeat the holder used at registration. Without Method
  // in the module this raises AttributeError and the import fails.
  py::class_<MethodState, MethodStatePtr> method =
      py::reinterpret_borrow<py::class_<MethodState, MethodStatePtr>>(module.attr("Method"));
  // Keywords only, with the library's own constants as defaults. In the example B climbs from 5 to
  // 95 % in 15 min at 1 ml/min, 7.5 ml, then holds 95 % to 20 min, 4.75 ml: 12.25 ml in all. The
  // void volume is pi/4 * 0.46^2 * 15 * 0.68 = 1.6951 ml, and ten of these plus 1 ml of dwell take
  // 17.951 min.
  method.def("summary", &Summary, py::kw_only(), py::arg("injections") = 1,
             py::arg("column") = py::none(), py::arg("dwell") = py::none(),
             py::arg("void_fraction") = velmaris::kDefaultVoidFraction,
             py::arg("equilibration") = velmaris::kDefaultEquilibrationVolumes,
             R"doc(What a run consumes, integrated exactly over the course the pump runs.

Volumes of each channel per run and for `injections` runs (ml), the
steepness of each segment (%/min); with column (a text such as
'150x4.6/5') its void volume (void_fraction of the tube, 0.68 unless
told), the gradient in column volumes and a re-equilibration time of
`equilibration` column volumes plus the dwell volume; with dwell (ml) the
dwell time. ValueError names a bad argument or a row that cannot be summed.

>>> m = velmaris.Method()
>>> m.initial_conditions.flow_rate = 1.0
>>> m.initial_conditions.run_time = 20.0
>>> m.gradient.table.add(time=0.0, b=5, flow=1.0)
0
>>> m.gradient.table.add(time=15.0, b=95, flow=1.0)
1
>>> s = m.summary(injections=100, column="150x4.6/5", dwell=1.0)
>>> round(s.volume["B"], 4), round(s.volume_all_injections["B"], 3)
(12.25, 1225.0)
>>> round(s.void_volume, 4), round(s.equilibration_time, 3)
(1.6951, 17.951)
)doc");
}

}  // namespace velmaris_python
