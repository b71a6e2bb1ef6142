// The commands on whole method files: demo, new, report, export, show,
// import, diff and set.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "audit/method_changes.h"
#include "host/persistence/secure_archive.h"
#include "host/persistence/secure_file.h"
#include "host/report/text_export_record.h"
#include "host/report/text_report_printer.h"
#include "method/velmaris_method.h"
#include "tools/lcmethod/commands.h"
#include "tools/lcmethod/file_bytes.h"
#include "tools/lcmethod/file_input.h"
#include "tools/lcmethod/finding_text.h"
#include "tools/lcmethod/method_diff.h"
#include "tools/lcmethod/method_file.h"
#include "tools/lcmethod/method_json.h"
#include "tools/lcmethod/method_tree.h"
#include "tools/lcmethod/progress_line.h"
#include "tools/lcmethod/tool_error.h"
#include "host/text/value_text.h"

using velmaris::EscapeText;
using velmaris::FindStoredValue;
using velmaris::IntText;
using velmaris::MutableStoredValue;
using velmaris::ParseFloatText;
using velmaris::ParseIntText;
using velmaris::PersistErrorHandler;
using velmaris::StoredKind;
using velmaris::StoredPath;
using velmaris::StoredValue;
using velmaris::StoredValueVisitor;
using velmaris::UnescapeText;
using velmaris::WalkStoredValues;

namespace {

using Node = MethodTree::Node;
using Kind = MethodTree::Kind;

// The JSON of the largest method a file can hold: its texts may grow six
// times as JSON (a control byte is "\u0001"). The document is read as a
// stream, so this bounds the time an import takes, not its memory, which is
// that of the method it describes.
constexpr std::uint64_t kMaxJsonBytes = 8 * SecureFile::kMaxFileBytes;

const char kArrow[] = " \xE2\x86\x92 ";  // " → " in UTF-8

void PrintReport(CVelMarisMethod& method, bool raw) {
  std::ostringstream text;
  {
    velmaris::TextReportPrinter printer(
        text, raw ? velmaris::TextReportPrinter::Encoding::kRaw
                  : velmaris::TextReportPrinter::Encoding::kUtf8);
    method.Print(&printer);
    printer.Flush();
  }
  WriteStandardOutput(text.str());
}

// ---- show ----

// Output in pieces of about this size: a method's lines run to several
// times its file, and are written as the walk meets them.
constexpr std::size_t kOutputPiece = 1 << 20;

// Writes a line per stored value ("path: value") and a line per list
// ("path: n rows") before its rows, as the walk meets them.
class ShowWriter : public StoredValueVisitor {
 public:
  bool Enter(const StoredPath& path, const StoredValue& group) override {
    m_Lengths.push_back(m_Path.size());
    Step(path.Back());
    if (group.Kind() == StoredKind::kList) {
      const std::size_t rows = group.Count();
      Line(IntText(static_cast<int>(rows)) + (rows == 1 ? " row" : " rows"));
    }
    return true;
  }

  void Leave(const StoredPath&, const StoredValue&) override {
    m_Path.resize(m_Lengths.back());
    m_Lengths.pop_back();
  }

  void Value(const StoredPath& path, const StoredValue& value) override {
    const std::size_t length = m_Path.size();
    Step(path.Back());
    const Kind kind = MethodTree::LeafKind(path, value);
    Line(MethodTree::ShownValue(kind, kind == Kind::kString
                                          ? static_cast<const void*>(value.Text())
                                          : value.Bytes4()));
    m_Path.resize(length);
  }

  void Finish() {
    WriteStandardOutput(m_Out);
    m_Out.clear();
  }

 private:
  void Step(const std::string& name) {
    if (!m_Path.empty()) m_Path += '/';
    m_Path += EscapeText(name, true);
  }

  void Line(const std::string& value) {
    m_Out += m_Path;
    m_Out += ": ";
    m_Out += value;
    m_Out += '\n';
    if (m_Out.size() >= kOutputPiece) Finish();
  }

  std::string m_Path;
  std::vector<std::size_t> m_Lengths;
  std::string m_Out;
};

// ---- set ----

// The name a row's time is stored under, from the entry's own field table.
const std::string& RowTimeName() {
  static const std::string name = [] {
    CVelMarisGradientEntry entry;
    PersistentFieldList fields;
    PersistErrorHandler handler = nullptr;
    entry.Fields(fields, handler);
    for (const PersistentField& field : fields) {
      if (field.Address() == &entry.Time()) return field.Name();
    }
    return std::string();
  }();
  return name;
}

struct Assignment {
  std::vector<std::string> m_Path;  // stored names
  std::string m_Name;               // the name as given
  std::string m_Value;              // the value text as given
};

// Splits "Component/Field=value" at unescaped '/' and at the first
// unescaped '='; each step is then unescaped (value_text.h).
Assignment ParseAssignment(const std::string& file, const std::string& text) {
  auto fail = [&](const std::string& reason) -> ToolError {
    return ToolError(ToolError::kUsage, file + ": " + text + ": " + reason);
  };
  Assignment assignment;
  std::vector<std::string> raw_steps(1);
  std::size_t pos = 0;
  bool have_value = false;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c == '\\' && pos + 1 < text.size()) {
      raw_steps.back() += c;
      raw_steps.back() += text[++pos];
    } else if (c == '/') {
      raw_steps.emplace_back();
    } else if (c == '=') {
      have_value = true;
      break;
    } else {
      raw_steps.back() += c;
    }
  }
  if (!have_value) throw fail("expected NAME=VALUE");
  assignment.m_Name = text.substr(0, pos);
  assignment.m_Value = text.substr(pos + 1);
  for (const std::string& raw : raw_steps) {
    std::string step;
    std::string error;
    if (!UnescapeText(raw, &step, &error)) throw fail(error);
    assignment.m_Path.push_back(step);
  }
  return assignment;
}

// The stored value at `path` as a leaf node pointing into the method, a
// group as an object node, or nothing.
std::optional<Node> FoundValue(CVelMarisMethod& method, const StoredPath& path) {
  const std::optional<MutableStoredValue> found = FindStoredValue(method, path);
  if (!found.has_value()) return std::nullopt;
  Node node;
  node.m_Name = path.Back();
  node.m_Kind = MethodTree::LeafKind(path, *found);
  if (MethodTree::IsLeaf(node)) node.m_Address = found->Bytes4();
  if (node.m_Kind == Kind::kString) node.m_Address = found->Text();
  return node;
}

void Assign(const std::string& file, const std::string& text,
            const Assignment& assignment, Node* leaf) {
  std::string error;
  auto fail = [&](const std::string& reason) -> ToolError {
    return ToolError(ToolError::kUsage, file + ": " + text + ": " + reason);
  };
  switch (leaf->m_Kind) {
    case Kind::kInt: {
      int value = 0;
      if (!ParseIntText(assignment.m_Value, &value, &error)) throw fail(error);
      MethodTree::SetInt(*leaf, value);
      return;
    }
    case Kind::kFloat: {
      float value = 0;
      if (!ParseFloatText(assignment.m_Value, &value, &error)) throw fail(error);
      MethodTree::SetFloat(*leaf, value);
      return;
    }
    case Kind::kString: {
      std::string value;
      if (!UnescapeText(assignment.m_Value, &value, &error)) throw fail(error);
      MethodTree::SetString(*leaf, value);
      return;
    }
    default:
      throw fail("names a group of values, not one value");
  }
}

// ---- the findings of the components an edit changed ----

// One component of a method, as the walk meets it at the top.
struct Component {
  std::string m_Name;
  const PersistentObject* m_Object = nullptr;
};

class TopLevel : public StoredValueVisitor {
 public:
  bool Enter(const StoredPath& path, const StoredValue& group) override {
    m_Components.push_back(Component{path.Back(), group.Object()});
    return false;
  }
  void Value(const StoredPath&, const StoredValue&) override {}
  std::vector<Component> m_Components;
};

std::vector<Component> ComponentsOf(const CVelMarisMethod& method) {
  TopLevel top;
  WalkStoredValues(method, top);
  return std::move(top.m_Components);
}

// The findings of one component validated on its own, each handed to
// `*visit` (with `visit` null, only whether it can be): they are its part
// of the whole method's findings, as the validator checks each component
// by itself, the timetable against the method's run time. False for a
// component the validator does not take alone.
bool FindingsAlone(const velmaris::MethodValidator& validator,
                   const PersistentObject* component, float run_time,
                   const velmaris::MethodValidator::Visitor* visit) {
  if (auto* pump = dynamic_cast<const CVelMarisInitialConditions*>(component)) {
    if (visit != nullptr) validator.Validate(*pump, *visit);
  } else if (auto* gradient = dynamic_cast<const CVelMarisGradient*>(component)) {
    if (visit != nullptr) validator.Validate(*gradient, run_time, *visit);
  } else if (auto* events = dynamic_cast<const CVelMarisInitialEvents*>(component)) {
    if (visit != nullptr) validator.Validate(*events, *visit);
  } else if (auto* sampler = dynamic_cast<const CTavikAutoSamplerInitialCons*>(component)) {
    if (visit != nullptr) validator.Validate(*sampler, *visit);
  } else if (auto* detector = dynamic_cast<const CVelMarisUVDetectorMethod*>(component)) {
    if (visit != nullptr) validator.Validate(*detector, *visit);
  } else if (auto* config = dynamic_cast<const CTavikAutoSamplerMethodConfig*>(component)) {
    if (visit != nullptr) validator.Validate(*config, *visit);
  } else {
    return false;
  }
  return true;
}

// The findings an edit compares: of the components its assignments name,
// when each can be validated alone (and of the timetable too once the run
// time changed), else of the whole method. A finding's path starts with
// its component's name, so the findings of a component left as it was
// match themselves and bring nothing new: leaving them out tells the same.
class EditFindings {
 public:
  EditFindings(const CVelMarisMethod& method,
               const std::vector<Assignment>& assignments)
      : m_Method(method),
        m_Validator(velmaris::MethodValidator::FromConfiguration()),
        m_Components(ComponentsOf(method)),
        m_RunTime(method.GetRunTime()) {
    m_Scoped = true;
    std::vector<std::string> named;
    for (const Assignment& assignment : assignments) {
      named.push_back(assignment.m_Path.front());
    }
    for (std::size_t i = 0; i < m_Components.size(); ++i) {
      const bool in_scope =
          std::find(named.begin(), named.end(), m_Components[i].m_Name) != named.end();
      if (dynamic_cast<const CVelMarisGradient*>(m_Components[i].m_Object) != nullptr) {
        m_Timetable = i;
      }
      if (!in_scope) continue;
      m_Scope.push_back(i);
      if (!FindingsAlone(m_Validator, m_Components[i].m_Object, m_RunTime, nullptr)) {
        m_Scoped = false;
      }
    }
    // A name that is no component's fails the edit later.
    for (const std::string& name : named) {
      bool known = false;
      for (std::size_t i : m_Scope) known = known || m_Components[i].m_Name == name;
      m_Scoped = m_Scoped && known;
    }
  }

  // Before the change.
  FindingBaseline Before() const {
    if (!m_Scoped) return WarningBaseline(m_Method);
    FindingBaseline baseline;
    const velmaris::MethodValidator::Visitor add =
        [&baseline](velmaris::Finding& finding) { baseline.Add(finding); };
    for (std::size_t i : m_Scope) {
      FindingsAlone(m_Validator, m_Components[i].m_Object, m_RunTime, &add);
    }
    return baseline;
  }

  // After the change: tells what it brought in, each finding compared as
  // the validator makes it.
  void WarnIntroduced(const std::string& file, FindingBaseline before) {
    if (!m_Scoped) {
      ::WarnIntroduced(file, std::move(before), m_Method);
      return;
    }
    IntroducedWarnings warnings(file, std::move(before));
    const float run_time = m_Method.GetRunTime();
    if (std::memcmp(&run_time, &m_RunTime, sizeof run_time) != 0 &&
        m_Timetable < m_Components.size() &&
        std::find(m_Scope.begin(), m_Scope.end(), m_Timetable) == m_Scope.end()) {
      // The timetable is as it was: its findings before the change are
      // those against the old run time.
      const velmaris::MethodValidator::Visitor add_before =
          [&warnings](velmaris::Finding& finding) { warnings.AddBefore(finding); };
      FindingsAlone(m_Validator, m_Components[m_Timetable].m_Object, m_RunTime,
                    &add_before);
      m_Scope.push_back(m_Timetable);
      std::sort(m_Scope.begin(), m_Scope.end());
    }
    const velmaris::MethodValidator::Visitor take = warnings.Visitor();
    for (std::size_t i : m_Scope) {
      FindingsAlone(m_Validator, m_Components[i].m_Object, run_time, &take);
    }
    warnings.Finish();
  }

 private:
  const CVelMarisMethod& m_Method;
  const velmaris::MethodValidator m_Validator;
  const std::vector<Component> m_Components;
  const float m_RunTime;
  bool m_Scoped = false;
  std::vector<std::size_t> m_Scope;  // by stored order
  std::size_t m_Timetable = static_cast<std::size_t>(-1);
};

}  // namespace

void WriteStandardOutput(const std::string& bytes) {
  ProgressLine::HideCurrent();
  std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::cout.flush();
  if (!std::cout) {
    throw ToolError(ToolError::kFile, "standard output: cannot be written");
  }
}

void ReportChange(const std::string& file, const std::string& bytes) {
  try {
    WriteStandardOutput(bytes);
  } catch (const ToolError&) {
    throw ToolError(ToolError::kChangedUnreported,
                    file + " was changed; standard output could not be written");
  }
}

std::string ConfigurationPath(const GlobalOptions& options) {
  if (!options.m_Registry.empty()) return options.m_Registry;
  const char* variable = std::getenv("VELMARIS_REGISTRY");
  return variable != nullptr ? std::string(variable) : std::string();
}

ToolConfiguration UseConfiguration(const GlobalOptions& options) {
  ToolConfiguration configuration =
      ToolConfiguration::Open(ConfigurationPath(options));
  configuration.Install();
  return configuration;
}

int CommandDemo(const GlobalOptions& options, bool raw) {
  UseConfiguration(options);
  CVelMarisMethod method;
  PrintReport(method, raw);
  return 0;
}

int CommandNew(const GlobalOptions& options, const std::string& file,
               bool force, bool audit, const std::string& reason) {
  if (file == "-") {
    throw ToolError(ToolError::kUsage,
                    "new: FILE is -, but a method file is not written to "
                    "standard output; name the file to create");
  }
  UseConfiguration(options);
  {
    ToolEdit edit(file, ToolEdit::Mode::kCreate, force, "new", reason);
    edit.Commit();
  }
  if (audit) StartTrail(file, "new --audit", reason);
  return 0;
}

int CommandReport(const GlobalOptions& options,
                  const std::vector<std::string>& files, bool raw, bool fingerprint) {
  UseConfiguration(options);
  // Every file is loaded before anything is printed: a damaged file among
  // them gives its error and no half report.
  std::vector<std::unique_ptr<CVelMarisMethod>> methods;
  for (const std::string& file : files) {
    methods.push_back(std::make_unique<CVelMarisMethod>());
    LoadMethodFile(file, methods.back().get());
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files.size() > 1) {
      WriteStandardOutput((i > 0 ? "\n==> " : "==> ") + files[i] + " <==\n");
    }
    PrintReport(*methods[i], raw);
    if (fingerprint) {
      std::string standing;
      for (const auto& [label, value] : StandingLines(files[i])) {
        standing += label + ":\t" + value + "\n";
      }
      WriteStandardOutput(standing);
    }
  }
  return 0;
}

int CommandExport(const GlobalOptions& options, const std::string& file,
                  const std::string& section, const std::string& out,
                  bool force) {
  UseConfiguration(options);
  CVelMarisMethod method;
  LoadMethodFile(file, &method);
  if (!out.empty() && out != "-") RefuseToReplace(out, force);
  velmaris::TextExportRecord record;
  method.Print(&record, section.c_str());
  if (out.empty() || out == "-") {
    WriteStandardOutput(record.Text());
  } else {
    WriteFileAtomically(out, record.Text(), force);
  }
  return 0;
}

int CommandShow(const GlobalOptions& options, const std::string& file,
                bool json) {
  UseConfiguration(options);
  CVelMarisMethod method;
  LoadMethodFile(file, &method);
  // Checked whole first, so that what is printed is never half a method.
  MethodTree::RequireShowable(method);
  const CVelMarisMethod& shown = method;
  std::string error;
  ShowWriter writer;
  const bool walked = json ? WriteMethodJson(shown, WriteStandardOutput, &error)
                           : WalkStoredValues(shown, writer, &error);
  if (!walked) {
    throw ToolError(ToolError::kFile, error + " (this tool cannot show it)");
  }
  if (!json) writer.Finish();
  return 0;
}

int CommandImport(const GlobalOptions& options, const std::string& json,
                  const std::string& out, bool force, const std::string& reason) {
  if (out == "-") {
    throw ToolError(ToolError::kUsage,
                    "import: OUT is -, but a method file is not written to "
                    "standard output; name the file to create");
  }
  UseConfiguration(options);
  // Opened first: a name that is taken is refused before the document is
  // read, and a replace holds the edit lock from here on.
  ToolEdit edit(out, ToolEdit::Mode::kCreate, force, "import", reason);
  FileInput input(json, kMaxJsonBytes);
  ProgressLine progress("import " + input.Name(), options.m_Quiet);
  progress.Phase("reading");
  input.ReportTo(&progress);
  std::istream stream(&input);
  CVelMarisMethod& method = edit.Method();
  {
    MethodTree tree(method);
    ApplyMethodJson(stream, input.Name(), &tree);
  }
  progress.Phase("saving");
  edit.Commit();
  progress.Stop();
  WarnIntroduced(out, {}, method);
  return 0;
}

int CommandDiff(const GlobalOptions& options, const std::string& a,
                const std::string& b, bool by_index) {
  UseConfiguration(options);
  CVelMarisMethod method_a;
  LoadMethodFile(a, &method_a);
  CVelMarisMethod method_b;
  LoadMethodFile(b, &method_b);
  // Checked whole first, so that what is printed is never half a diff.
  MethodTree::RequireShowable(method_a);
  MethodTree::RequireShowable(method_b);
  bool differ = false;
  if (by_index) {
    differ = WriteMethodDiff(method_a, method_b, WriteStandardOutput);
  } else {
    // Timetable rows matched by time, in the words the audit trail's
    // history uses.
    velmaris::MethodChanges changes;
    std::string error;
    if (!velmaris::FindMethodChanges(method_a, method_b, static_cast<std::size_t>(-1),
                                     &changes, &error)) {
      throw ToolError(ToolError::kFile, error + " (this tool cannot show it)");
    }
    std::string out;
    for (const velmaris::AuditChange& change : changes.m_Changes) {
      out += velmaris::ChangeWords(change) + "\n";
      if (out.size() >= kOutputPiece) {
        WriteStandardOutput(out);
        out.clear();
      }
    }
    WriteStandardOutput(out);
    differ = !changes.m_Changes.empty();
  }
  // A value that differs is stored differently. With none, equal when
  // stored alike, byte for byte (the classes' own comparison would call a
  // NaN unequal to itself and -0.0 equal to 0.0); files of the same bytes
  // load alike, so only files that differ are stored again to see.
  const bool equal =
      !differ && (SameFileBytes(a, b) || StoredBytes(method_a) == StoredBytes(method_b));
  if (!equal && !differ) {
    WriteStandardOutput("the methods differ in a value that is not stored\n");
  }
  return equal ? 0 : ToolError::kDifferent;
}

int CommandSet(const GlobalOptions& options, const std::string& file,
               const std::vector<std::string>& assignments, bool force,
               const std::string& reason) {
  UseConfiguration(options);
  ProgressLine progress("set " + file, options.m_Quiet);
  progress.Phase("loading");
  ToolEdit edit(file, ToolEdit::Mode::kEdit, force, "set", reason);
  CVelMarisMethod& method = edit.Method();
  progress.Phase("checking");
  std::vector<Assignment> parsed;
  for (const std::string& text : assignments) {
    parsed.push_back(ParseAssignment(file, text));
  }
  EditFindings findings(method, parsed);
  FindingBaseline before = findings.Before();
  progress.Phase("changing");
  std::string report;
  bool times_changed = false;
  // Every assignment is checked and applied to the loaded copy first;
  // the file is written only when all of them hold. Each value is found by
  // its path alone: a tree of the whole method would cost many times the
  // method for a change of one value.
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    const std::string& text = assignments[i];
    const Assignment& assignment = parsed[i];
    std::optional<Node> found = FoundValue(method, StoredPath(assignment.m_Path));
    if (!found.has_value()) {
      throw ToolError(ToolError::kUsage,
                      file + ": " + assignment.m_Name +
                          ": no such stored value (lcmethod show lists them)");
    }
    // A row's time, by the name its field is stored under.
    times_changed = times_changed || (assignment.m_Path.size() > 3 &&
                                      assignment.m_Path.back() == RowTimeName());
    Node& leaf = *found;
    std::string old_value = MethodTree::ShownValue(leaf);
    Assign(file, text, assignment, &leaf);
    report += assignment.m_Name + ": " + old_value + kArrow +
              MethodTree::ShownValue(leaf) + "\n";
  }
  progress.Phase("saving");
  edit.Commit();
  progress.Stop();
  if (times_changed) WarnOfTimeOrder(file, method);
  ReportChange(file, report);
  findings.WarnIntroduced(file, std::move(before));
  return 0;
}

std::vector<unsigned char> StoredBytes(CVelMarisMethod& method) {
  std::vector<unsigned char> bytes;
  SecureArchive archive(bytes, kModeSave);
  if (method.Archive(archive) != 1) {
    throw ToolError(ToolError::kFile, "a method could not be stored to be compared: " +
                                          method.LastError().ToString());
  }
  return bytes;
}
