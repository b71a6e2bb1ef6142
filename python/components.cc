/*
 * Turns the stored values of a method's components into Python classes. BindComponents builds each
 * class in two steps: ComponentClass gives it construction, equality and copying, then
 * BindComponentFields makes a default method and passes its component, with a NameRules table, to
 * BindStoredFields. StoredFields walks a record and settles the offset, Python name and doc string
 * of its values. The Python objects share a MethodState, which equality, copying and the percent
 * methods hold through Access while they work on it. A name or note in the rules that matches
 * nothing in the record throws logic_error instead of being ignored.
 */
#include "python/components.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host/persistence/field_unit.h"
#include "host/persistence/stored_values.h"
#include "python/member_binder.h"

namespace py = pybind11;

namespace velmaris_python {

// Sets the members one after the other through the Python properties, so their own conversions and
// checks apply. When a later keyword fails, the earlier ones stay set on `self`; the constructor
// in ComponentClass simply drops the half-filled object.
void ApplyKeywords(py::object self, const py::kwargs& values) {
  py::tuple fields = self.attr("_fields");
  for (auto item : values) {
    const std::string name = py::str(item.first);
    bool known = false;
    for (auto field : fields) known = known || std::string(py::str(field)) == name;
    // An unknown name raises TypeError, as Python itself does for an unexpected keyword argument.
    // Checking against _fields also keeps out attributes that exist but are no stored value, such
    // as `copy`.
    if (!known) {
      throw py::type_error(std::string(py::str(py::type::handle_of(self).attr(
                               "__name__"))) +
                           "() has no member '" + name + "'");
    }
    self.attr(name.c_str()) = item.second;
  }
}

namespace {

// Splits a word at its case and digit changes: "PumpAComp" Pump A Comp,
// "LDFactor" LD Factor, "Switch1" Switch 1.
void SplitWord(const std::string& word, std::vector<std::string>* out) {
  std::string part;
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    // A non-empty part means that i is at least 1, so word[i - 1] below is in range.
    if (!part.empty()) {
      const char before = word[i - 1];
      // Lets a run of capitals give its last letter to the word that follows. In "LDFactor" the D
      // stays with L because F is no lower case letter, while F starts a new part because "a"
      // follows it.
      const bool next_lower = i + 1 < word.size() && lower(word[i + 1]);
      // Digits split in both directions: "Switch1" parts before the 1, and "2nd" would part before
      // the n.
      if ((upper(c) &&
           (lower(before) || digit(before) || (upper(before) && next_lower))) ||
          (digit(c) != digit(before))) {
        out->push_back(part);
        part.clear();
      }
    }
    part += c;
  }
  if (!part.empty()) out->push_back(part);
}

// Doubles as the test for what Python can hold: nullptr makes FieldLister refuse the value. The
// texts must start with a lower case letter, since StoredFields capitalises the first character by
// arithmetic.
const char* KindText(velmaris::StoredKind kind) {
  switch (kind) {
    case velmaris::StoredKind::kInt32:
      return "int32";
    case velmaris::StoredKind::kFloat32:
      return "float32";
    case velmaris::StoredKind::kText:
      return "text";
    default:
      return nullptr;
  }
}

// The record's own values, each with its kind and unit; a group or a
// value of no Python kind is refused.
class FieldLister : public velmaris::StoredValueVisitor {
 public:
  // Returning false keeps the walk out of the group, so that no value from inside it is listed as
  // if it belonged to the record.
  bool Enter(const velmaris::StoredPath& path,
             const velmaris::StoredValue&) override {
    Refuse(path, "a nested object or list");
    return false;
  }
  void Value(const velmaris::StoredPath& path,
             const velmaris::StoredValue& value) override {
    if (KindText(value.Kind()) == nullptr) {
      Refuse(path, "four bytes of unknown kind");
      return;
    }
    StoredField field;
    // Pushed in the same call as the field itself, so that m_Addresses[i] belongs to m_Fields[i];
    // StoredFields relies on the two lists staying parallel. A text is located by its string
    // object, any other kind by its four bytes.
    m_Addresses.push_back(value.Text() != nullptr
                              ? static_cast<const void*>(value.Text())
                              : value.Bytes4());
    field.m_Stored = path.Back();
    // Only the last step of the path is kept, which makes the field's path relative to its own
    // record.
    field.m_Path = velmaris::StoredPath({path.Back()});
    field.m_Kind = value.Kind();
    field.m_Doc = KindText(value.Kind());
    // Kind, unit and stored name are joined here without a closing full stop, because StoredFields
    // either puts this text in brackets after a note or ends the sentence itself.
    const std::string unit = velmaris::UnitTextUtf8(value.Unit());
    if (!unit.empty()) field.m_Doc += ", " + unit;
    field.m_Doc += "; stored as '" + field.m_Path.Text() + "'";
    m_Fields.push_back(std::move(field));
  }
  // Keeps the first refusal only. It is recorded instead of thrown, and StoredFields throws it
  // once the walk has returned.
  void Refuse(const velmaris::StoredPath& path, const char* what) {
    if (m_Error.empty()) {
      m_Error = "'" + path.Text() + "' is " + what +
                ", which Python cannot hold as a property";
    }
  }

  std::vector<StoredField> m_Fields;
  std::vector<const void*> m_Addresses;  // of each field's member
  std::string m_Error;
};

// Compares the stored name exactly, blanks included, which is what tells "Wavelength 2" from the
// same name with a blank at its end. nullptr sends the caller to SnakeCase.
const char* Lookup(const std::vector<PythonName>& names,
                   const std::string& key) {
  for (const PythonName& name : names) {
    if (key == name.m_Stored) return name.m_Python;
  }
  return nullptr;
}

// snake_case of a stored name, without `dropped_word` in front.
std::string SnakeCase(const std::string& stored, const char* dropped_word) {
  std::vector<std::string> words;
  std::string word;
  // Runs one step past the end, where a made-up blank flushes the last word. Without it the final
  // word of a name would be lost.
  for (std::size_t i = 0; i <= stored.size(); ++i) {
    const char c = i < stored.size() ? stored[i] : ' ';
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       (c >= '0' && c <= '9');
    if (alnum) {
      word += c;
    } else if (c == ' ' || c == '\t') {
      // Blanks in a row or at the end find an empty word and add nothing, so a trailing blank
      // leaves no trace in the Python name.
      if (!word.empty()) SplitWord(word, &words);
      word.clear();
    }
    // Anything else ("L.D", "%") is left out and joins what it parts.
  }
  // Compared after splitting and with case, and only against the first part, so a dropped word
  // that SplitWord would itself divide can never match.
  if (dropped_word != nullptr && !words.empty() && words[0] == dropped_word) {
    words.erase(words.begin());
  }
  std::string name;
  for (const std::string& part : words) {
    if (!name.empty()) name += '_';
    for (char c : part) {
      name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  return name;
}

}  // namespace

// Works in passes that build on each other: walk the record, turn addresses into offsets, check
// the renames, settle names and doc strings, then check the notes. `size` must be the size of the
// whole record, as the offsets are checked against it. The fields are returned in the order of the
// walk.
std::vector<StoredField> StoredFields(const PersistentObject& record,
                                      std::size_t size,
                                      const NameRules& rules) {
  FieldLister lister;
  std::string error;
  if (!velmaris::WalkStoredValues(record, lister, &error)) {
    throw std::logic_error(error);
  }
  if (!lister.m_Error.empty()) throw std::logic_error(lister.m_Error);
  std::vector<StoredField> fields = std::move(lister.m_Fields);
  // The record as a whole object, whichever class it is reached through.
  const auto begin =
      reinterpret_cast<std::uintptr_t>(dynamic_cast<const void*>(&record));
  // An offset means something for other objects of the class only if the value lies inside the
  // record, so a value kept elsewhere is refused.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto at = reinterpret_cast<std::uintptr_t>(lister.m_Addresses[i]);
    const std::size_t bytes = fields[i].m_Kind == velmaris::StoredKind::kText
                                  ? sizeof(std::string)
                                  : 4;
    // The order of the tests keeps the unsigned subtractions from wrapping. With a size of 40, a
    // four-byte value at offset 36 passes because 40 - 36 is 4, while one at offset 38 leaves 2
    // and is refused.
    if (at < begin || at - begin > size || size - (at - begin) < bytes) {
      throw std::logic_error("'" + fields[i].m_Path.Text() +
                             "' is not a member of its record");
    }
    fields[i].m_Offset = static_cast<std::size_t>(at - begin);
  }
  // A misspelt stored name in the rules would otherwise go unnoticed and leave the field under its
  // snake_case name.
  for (const PythonName& name : rules.m_Names) {
    bool stored = false;
    for (const StoredField& field : fields) {
      stored = stored || field.m_Stored == name.m_Stored;
    }
    if (!stored) {
      throw std::logic_error(std::string("a Python name for '") +
                             name.m_Stored + "', which is not stored");
    }
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    StoredField& field = fields[i];
    const char* given = Lookup(rules.m_Names, field.m_Stored);
    field.m_Python = given != nullptr
                         ? given
                         : SnakeCase(field.m_Stored, rules.m_DroppedWord);
    // Compares with the earlier fields only, since the later ones have no Python name yet; each
    // pair is still compared once, when its second field is named.
    for (std::size_t j = 0; j < i; ++j) {
      if (fields[j].m_Python == field.m_Python) {
        throw std::logic_error("'" + fields[j].m_Path.Text() + "' and '" +
                               field.m_Path.Text() + "' are both '" +
                               field.m_Python + "' in Python");
      }
    }
    const PropertyNote* note = nullptr;
    // Notes are looked up by the final Python name, so a renamed field needs its note under the
    // new name. There is no break, so the last of several matching notes would win.
    for (const PropertyNote& candidate : rules.m_Notes) {
      if (field.m_Python == candidate.m_Python) note = &candidate;
    }
    if (note != nullptr) {
      field.m_Doc = std::string(note->m_Text) + " (" + field.m_Doc + ").";
    } else {
      field.m_Doc += ".";
      // The text starts with the kind, so "float32" becomes "Float32" here. This shift holds only
      // for a lower case ASCII letter.
      field.m_Doc[0] = static_cast<char>(field.m_Doc[0] - 'a' + 'A');
    }
  }
  // Has to wait until the loop above has named every field, because a note may belong to the last
  // one.
  for (const PropertyNote& note : rules.m_Notes) {
    bool named = false;
    for (const StoredField& field : fields) {
      named = named || field.m_Python == note.m_Python;
    }
    if (!named) {
      throw std::logic_error(std::string("a note for '") + note.m_Python +
                             "', which is no property");
    }
  }
  return fields;
}

namespace {

// The parts every component class shares: keyword construction into a
// private method, ==, copies, and the property list.
template <typename T>
py::class_<ComponentRef<T>> ComponentClass(py::module_& module,
                                           const char* name, const char* doc) {
  using Ref = ComponentRef<T>;
  py::class_<Ref> cls(module, name, doc);
  // py::cast copies the Ref, but both copies share one MethodState, so the values set through the
  // temporary Python object are there in the returned one. _fields is looked up when the
  // constructor is called, which lets the class get its fields after this definition.
  cls.def(py::init([](const py::kwargs& values) {
            Ref ref{std::make_shared<MethodState>()};
            ApplyKeywords(py::cast(ref), values);
            return ref;
          }),
          "A component with the defaults, in a method of its own; keyword "
          "arguments set members by name.");
  DefineEquality<Ref>(
      cls, [](Ref& self, Ref& other) { return self.Get() == other.Get(); },
      "Equal by the library's operator== (floats exactly).");
  // Only this component is copied; the rest of the new method keeps its defaults. Access holds
  // both methods for the assignment.
  auto copy = [](Ref& self) {
    Ref copy{std::make_shared<MethodState>()};
    Access access(*self.m_State, *copy.m_State);
    copy.Get() = self.Get();
    return copy;
  };
  cls.def("copy", copy, "A copy that belongs to a method of its own.");
  cls.def("__copy__", copy);
  // Python passes a memo dictionary, which is not needed: the plain copy already shares no state
  // with its source.
  cls.def("__deepcopy__", [copy](Ref& self, py::object) { return copy(self); });
  return cls;
}

}  // namespace

// Finds the name by asking `is` about each group's object, so the name comes from the method's own
// storage and is not repeated in the bindings. The first match wins.
std::string StoredNameOf(const CVelMarisMethod& method,
                         bool (*is)(const PersistentObject&)) {
  struct Finder : velmaris::StoredValueVisitor {
    bool Enter(const velmaris::StoredPath& path,
               const velmaris::StoredValue& group) override {
      if (m_Name.empty() && group.Object() != nullptr &&
          m_Is(*group.Object())) {
        m_Name = path.Back();
      }
      // Stays at the top level of the method, since its components are looked for there and not
      // inside one another.
      return false;
    }
    void Value(const velmaris::StoredPath&,
               const velmaris::StoredValue&) override {}
    bool (*m_Is)(const PersistentObject&) = nullptr;
    std::string m_Name;
  } finder;
  finder.m_Is = is;
  velmaris::WalkStoredValues(static_cast<const PersistentObject&>(method),
                             finder);
  if (finder.m_Name.empty()) {
    throw std::logic_error("a component the method does not store");
  }
  return finder.m_Name;
}

namespace {

// The prototype lives only for this call. A real component is needed because names, kinds, units
// and offsets are read from an object and not from the type.
template <typename T>
void BindComponentFields(py::class_<ComponentRef<T>>& cls,
                         const char* python_name, const NameRules& rules) {
  MethodState prototype;
  T& component = prototype.Component<T>();
  cls.attr("_stored_name") = TextObject(StoredNameOf<T>(prototype.Read()));
  BindStoredFields<ComponentRef<T>>(cls, python_name, component, rules);
}

}  // namespace

void BindComponents(py::module_& module) {
  {
    auto cls = ComponentClass<CVelMarisInitialConditions>(
        module, "InitialConditions",
        "The pump's conditions at the start of a run (m.initial_conditions): "
        "flow, run time, solvent composition and names, pressure limits and "
        "the hold-gradient settings. Stored as "
        "'VelMarisPumpInitialConditions'.");
    // The percent sign is left out by SnakeCase, so without the rename this value would be called
    // "hold_gradient_flow_reduce".
    BindComponentFields(
        cls, "InitialConditions",
        {nullptr,
         {{"Hold Gradient Flow Reduce %", "flow_reduce_percent"}},
         {{"flow_rate", "Pump flow rate"},
          {"run_time", "Run time, printed as the stop time"},
          {"pump_a_comp",
           "Share of channel A. Not used by percent_a(), "
           "which is the remainder to 100"},
          {"pump_b_comp", "Share of channel B"},
          {"pump_c_comp", "Share of channel C"},
          {"pump_d_comp", "Share of channel D"},
          {"solvent_a", "Name of the solvent on channel A"},
          {"solvent_b", "Name of the solvent on channel B"},
          {"solvent_c", "Name of the solvent on channel C"},
          {"solvent_d", "Name of the solvent on channel D"},
          {"pump_b_status", "Channel B in use when nonzero"},
          {"pump_c_status", "Channel C in use when nonzero"},
          {"pump_d_status", "Channel D in use when nonzero"},
          {"high_pressure", "Upper pressure limit"},
          {"low_pressure", "Lower pressure limit"},
          {"hold_gradient_active", "Hold gradient on when nonzero"},
          {"flow_reduce_percent", "Percentage for the flow reduction"},
          {"flow_reduce", "Flow reduce on when nonzero"}}});
    using Ref = ComponentRef<CVelMarisInitialConditions>;
    // Makes a Python method from a member function pointer. The inner lambda captures `op` by
    // value, as it outlives this call, and holds the method while the share is computed.
    auto share = [](int (CVelMarisInitialConditions::*op)() const) {
      return [op](Ref& self) {
        Access access(*self.m_State);
        return (self.Get().*op)();
      };
    };
    cls.def("percent_a", share(&CVelMarisInitialConditions::PercentA),
            "Effective share of channel A: 100 minus percent_b(), "
            "percent_c() and percent_d(); may be negative.");
    cls.def("percent_b", share(&CVelMarisInitialConditions::PercentB),
            "pump_b_comp when channel B is in use, else 0.");
    cls.def("percent_c", share(&CVelMarisInitialConditions::PercentC),
            "pump_c_comp when channel C is in use, else 0.");
    cls.def("percent_d", share(&CVelMarisInitialConditions::PercentD),
            "pump_d_comp when channel D is in use, else 0.");
  }
  {
    auto cls = ComponentClass<CVelMarisInitialEvents>(
        module, "InitialEvents",
        "The initial states of the pump's event output switches 1, 2, 3, 6, "
        "7 and 8 (m.initial_events): 1 On, 2 Off, 3 Pulse, anything else No "
        "Change. Stored as 'VelMarisPumpInitialEvents'.");
    // The renames shorten "initial_switch_1", which SnakeCase would give, to "init_switch_1"; the
    // notes below use the short form.
    BindComponentFields(
        cls, "InitialEvents",
        {nullptr,
         {{"Initial Switch1", "init_switch_1"},
          {"Initial Switch2", "init_switch_2"},
          {"Initial Switch3", "init_switch_3"},
          {"Initial Switch6", "init_switch_6"},
          {"Initial Switch7", "init_switch_7"},
          {"Initial Switch8", "init_switch_8"}},
         {{"events_enabled", "Events enabled when nonzero"},
          {"init_switch_1", "Initial state of output switch 1"},
          {"init_switch_2", "Initial state of output switch 2"},
          {"init_switch_3", "Initial state of output switch 3"},
          {"init_switch_6", "Initial state of output switch 6"},
          {"init_switch_7", "Initial state of output switch 7"},
          {"init_switch_8", "Initial state of output switch 8"}}});
    // Static because the text depends on the code alone; a temporary events object serves to reach
    // the library's function. The argument is taken as a bare handle so that ToInt32 does the
    // conversion, not pybind11.
    cls.def_static(
        "switch_text",
        [](py::handle state) {
          CVelMarisInitialEvents events;
          std::string text;
          events.GetOutputSwitchString(ToInt32(state, "state"), text);
          return TextObject(text);
        },
        py::arg("state"),
        "The display text of a switch state: 'On', 'Off', 'Pulse' or 'No "
        "Change'.");
  }
  {
    auto cls = ComponentClass<CTavikAutoSamplerInitialCons>(
        module, "SamplerInitialConditions",
        "The autosampler's injection settings (m.sampler). Volumes in "
        "microlitres, the needle height in millimetres. Stored as "
        "'TavikSamplerInitialCons'.");
    // SnakeCase would give "vial_number", "flush_vol" and "loop_vol" for the three renamed values.
    BindComponentFields(
        cls, "SamplerInitialConditions",
        {nullptr,
         {{"VialNumber", "vial_reference"},
          {"Flush Vol", "flush_volume"},
          {"Loop Vol", "loop_volume"}},
         {{"vial_reference",
           "Sample vial to inject from, as a position "
           "text"},
          {"sampling_syringe_speed",
           "Syringe speed for drawing the sample, "
           "e.g. 'Normal'"},
          {"injection_volume", "Volume injected"},
          {"rinsing_syringe_speed", "Syringe speed for rinsing"},
          {"injection_method", "Injection technique, e.g. 'Partial Loop'"},
          {"loop_volume", "Sample loop volume"}}});
  }
  {
    auto cls = ComponentClass<CVelMarisUVDetectorMethod>(
        module, "UVDetector",
        "The UV detector's method settings (m.detector). Stored as "
        "'VelMarisUVDetectorMethod'.");
    // The rename to "dual_ratio" is required: SnakeCase turns "Wavelength 2", with or without its
    // trailing blank, into "wavelength_2", and StoredFields throws when two fields share a name.
    BindComponentFields(cls, "UVDetector",
                        {nullptr,
                         {{"Maximum Output Voltage", "max_output_voltage"},
                          {"Wavelength 2", "dual_ratio"}},
                         {{"wavelength_1", "First wavelength"},
                          {"wavelength_2",
                           "Second wavelength; its stored name ends in a "
                           "blank"},
                          {"dual_ratio",
                           "Dual ratio; stored under the second wavelength's "
                           "name without the blank"}}});
  }
  {
    auto cls = ComponentClass<CTavikAutoSamplerMethodConfig>(
        module, "SamplerMethodConfig",
        "The autosampler's method configuration (m.sampler_config). A new "
        "one takes its transport vials from the configured sampler type. "
        "Stored as 'TavikSamplerMethodConfig'.");
    // The rename must repeat the stored spelling letter for letter, or StoredFields reports a
    // Python name for a value that is not stored.
    BindComponentFields(
        cls, "SamplerMethodConfig",
        {nullptr,
         {{"Wash Volumn", "wash_volume"}},
         {{"ld_factor", "L.D factor"},
          {"first_transport_vial",
           "First transport vial, as a position "
           "text"},
          {"last_transport_vial", "Last transport vial, as a position text"},
          {"tray_cooling_temperature", "Temperature of the cooled tray"},
          {"well_process_order", "Well process order, a code"},
          {"tray_cooling", "Tray cooling, on when nonzero"},
          {"ld_injection_control", "L.D injection control, on when nonzero"},
          {"wash_method", "Wash method, a code"},
          {"wash_volume",
           "Wash volume; its stored name is spelt 'Wash "
           "Volumn'"}}});
  }
}

}  // namespace velmaris_python
