#include "python/components.h"

#include <memory>
#include <string>

#include "python/member_binder.h"

namespace py = pybind11;

namespace velmaris_python {

void ApplyKeywords(py::object self, const py::kwargs& values) {
  py::tuple fields = self.attr("_fields");
  for (auto item : values) {
    const std::string name = py::str(item.first);
    bool known = false;
    for (auto field : fields) known = known || std::string(py::str(field)) == name;
    if (!known) {
      throw py::type_error(std::string(py::str(py::type::handle_of(self).attr(
                               "__name__"))) +
                           "() has no member '" + name + "'");
    }
    self.attr(name.c_str()) = item.second;
  }
}

namespace {

#define VM_MEMBER(member) [](auto& record) -> auto& { return record.member; }

// The parts every component class shares: keyword construction into a
// private method, ==, copies, and the property list.
template <typename T>
py::class_<ComponentRef<T>> ComponentClass(py::module_& module,
                                           const char* name, const char* doc) {
  using Ref = ComponentRef<T>;
  py::class_<Ref> cls(module, name, doc);
  cls.def(py::init([](const py::kwargs& values) {
            Ref ref{std::make_shared<MethodState>()};
            ApplyKeywords(py::cast(ref), values);
            return ref;
          }),
          "A component with the defaults, in a method of its own; keyword "
          "arguments set members by name.");
  cls.def(
      "__eq__",
      [](Ref& self, py::object other) -> py::object {
        if (!py::isinstance<Ref>(other)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
        Ref& that = other.cast<Ref&>();
        Access access(*self.m_State, *that.m_State);
        return py::bool_(self.Get() == that.Get());
      },
      py::is_operator(), "Equal by the library's operator== (floats exactly).");
  cls.attr("__hash__") = py::none();
  auto copy = [](Ref& self) {
    Ref copy{std::make_shared<MethodState>()};
    Access access(*self.m_State, *copy.m_State);
    copy.Get() = self.Get();
    return copy;
  };
  cls.def("copy", copy, "A copy that belongs to a method of its own.");
  cls.def("__copy__", copy);
  cls.def("__deepcopy__", [copy](Ref& self, py::object) { return copy(self); });
  return cls;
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
    MemberBinder<ComponentRef<CVelMarisInitialConditions>, decltype(cls)> b(cls);
    b.Float("flow_rate", VM_MEMBER(m_FlowRate),
            "Pump flow rate, ml/min (float32; stored as 'FlowRate').")
        .Float("run_time", VM_MEMBER(m_RunTime),
               "Run time, minutes, printed as the stop time (float32; "
               "'RunTime').")
        .Int("pump_a_comp", VM_MEMBER(m_PumpAComp),
             "Share of channel A, percent (int32; 'PumpAComp'). Not used by "
             "percent_a(), which is the remainder to 100.")
        .Int("pump_b_comp", VM_MEMBER(m_PumpBComp),
             "Share of channel B, percent (int32; 'PumpBComp').")
        .Int("pump_c_comp", VM_MEMBER(m_PumpCComp),
             "Share of channel C, percent (int32; 'PumpCComp').")
        .Int("pump_d_comp", VM_MEMBER(m_PumpDComp),
             "Share of channel D, percent (int32; 'PumpDComp').")
        .Text("solvent_a", VM_MEMBER(m_SolventA),
              "Name of the solvent on channel A (text; 'SolventA').")
        .Text("solvent_b", VM_MEMBER(m_SolventB),
              "Name of the solvent on channel B (text; 'SolventB').")
        .Text("solvent_c", VM_MEMBER(m_SolventC),
              "Name of the solvent on channel C (text; 'SolventC').")
        .Text("solvent_d", VM_MEMBER(m_SolventD),
              "Name of the solvent on channel D (text; 'SolventD').")
        .Int("pump_b_status", VM_MEMBER(m_PumpBStatus),
             "Channel B in use when nonzero (int32; 'PumpBStatus').")
        .Int("pump_c_status", VM_MEMBER(m_PumpCStatus),
             "Channel C in use when nonzero (int32; 'PumpCStatus').")
        .Int("pump_d_status", VM_MEMBER(m_PumpDStatus),
             "Channel D in use when nonzero (int32; 'PumpDStatus').")
        .Int("high_pressure", VM_MEMBER(m_HighPressure),
             "Upper pressure limit, psi (int32; 'HighPressure').")
        .Int("low_pressure", VM_MEMBER(m_LowPressure),
             "Lower pressure limit, psi (int32; 'LowPressure').")
        .Int("hold_gradient_active", VM_MEMBER(m_HoldGradientActive),
             "Hold gradient on when nonzero (int32; 'Hold Gradient Active').")
        .Int("flow_reduce_percent", VM_MEMBER(m_FlowReducePercent),
             "Percentage for the flow reduction (int32; 'Hold Gradient Flow "
             "Reduce %').")
        .Int("flow_reduce", VM_MEMBER(m_FlowReduce),
             "Flow reduce on when nonzero (int32; 'Flow Reduce').");
    b.Finish("InitialConditions");
    using Ref = ComponentRef<CVelMarisInitialConditions>;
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
    MemberBinder<ComponentRef<CVelMarisInitialEvents>, decltype(cls)> b(cls);
    b.Int("init_switch_1", VM_MEMBER(m_InitSwitch1),
          "Initial state of output switch 1 (int32; 'InitSwitch1').")
        .Int("init_switch_2", VM_MEMBER(m_InitSwitch2),
             "Initial state of output switch 2 (int32; 'InitSwitch2').")
        .Int("init_switch_3", VM_MEMBER(m_InitSwitch3),
             "Initial state of output switch 3 (int32; 'InitSwitch3').")
        .Int("init_switch_6", VM_MEMBER(m_InitSwitch6),
             "Initial state of output switch 6 (int32; 'InitSwitch6').")
        .Int("init_switch_7", VM_MEMBER(m_InitSwitch7),
             "Initial state of output switch 7 (int32; 'InitSwitch7').")
        .Int("init_switch_8", VM_MEMBER(m_InitSwitch8),
             "Initial state of output switch 8 (int32; 'InitSwitch8').")
        .Int("events_enabled", VM_MEMBER(m_EventsEnabled),
             "Events enabled when nonzero (int32; 'EventsEnabled').");
    b.Finish("InitialEvents");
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
    MemberBinder<ComponentRef<CTavikAutoSamplerInitialCons>, decltype(cls)> b(
        cls);
    b.Text("vial_reference", VM_MEMBER(m_VialReference),
           "Sample vial to inject from, as a position text (text; "
           "'VialNumber').")
        .Float("injection_volume", VM_MEMBER(m_InjectionVolume),
               "Volume injected, microlitres (float32; 'InjectionVolume').")
        .Int("syringe_volume", VM_MEMBER(m_SyringeVolume),
             "Syringe volume, microlitres (int32; 'Syringe Volume').")
        .Int("needle_height", VM_MEMBER(m_NeedleHeight),
             "Needle height, mm (int32; 'Needle Height').")
        .Int("flush_volume", VM_MEMBER(m_FlushVolume),
             "Flush volume, microlitres (int32; 'Flush Vol').")
        .Int("rinsing_syringe_speed", VM_MEMBER(m_RinsingSyringeSpeed),
             "Syringe speed for rinsing (int32; 'Rinsing Syringe Speed').")
        .Text("sampling_syringe_speed", VM_MEMBER(m_SamplingSyringeSpeed),
              "Syringe speed for drawing the sample, e.g. 'Normal' (text; "
              "'Sampling Syringe Speed').")
        .Float("tubing_volume", VM_MEMBER(m_TubingVolume),
               "Tubing volume, microlitres (float32; 'Tubing Volume').")
        .Int("loop_volume", VM_MEMBER(m_LoopVolume),
             "Sample loop volume, microlitres (int32; 'Loop Vol').")
        .Text("injection_method", VM_MEMBER(m_InjectionMethod),
              "Injection technique, e.g. 'Partial Loop' (text; 'Injection "
              "Method').");
    b.Finish("SamplerInitialConditions");
  }
  {
    auto cls = ComponentClass<CVelMarisUVDetectorMethod>(
        module, "UVDetector",
        "The UV detector's method settings (m.detector). Stored as "
        "'VelMarisUVDetectorMethod'.");
    MemberBinder<ComponentRef<CVelMarisUVDetectorMethod>, decltype(cls)> b(cls);
    b.Int("wavelength_1", VM_MEMBER(m_Wavelength1),
          "First wavelength, nm (int32; 'Wavelength 1').")
        .Int("wavelength_2", VM_MEMBER(m_Wavelength2),
             "Second wavelength, nm (int32; stored as 'Wavelength 2 ', with "
             "a trailing blank).")
        .Float("signal_range", VM_MEMBER(m_SignalRange),
               "Signal range (float32; 'Signal Range').")
        .Float("time_constant", VM_MEMBER(m_TimeConstant),
               "Time constant (float32; 'Time Constant').")
        .Float("max_output_voltage", VM_MEMBER(m_MaxOutputVoltage),
               "Maximum output voltage (float32; 'Maximum Output Voltage').")
        .Int("dual_ratio", VM_MEMBER(m_DualRatio),
             "Dual ratio (int32; stored as 'Wavelength 2', without a blank).");
    b.Finish("UVDetector");
  }
  {
    auto cls = ComponentClass<CTavikAutoSamplerMethodConfig>(
        module, "SamplerMethodConfig",
        "The autosampler's method configuration (m.sampler_config). A new "
        "one takes its transport vials from the configured sampler type. "
        "Stored as 'TavikSamplerMethodConfig'.");
    MemberBinder<ComponentRef<CTavikAutoSamplerMethodConfig>, decltype(cls)> b(
        cls);
    b.Int("tray_cooling_temperature", VM_MEMBER(m_TrayCoolingTemperature),
          "Temperature of the cooled tray, degrees C (int32; 'Tray Cooling "
          "Temperature').")
        .Float("ld_factor", VM_MEMBER(m_LDFactor),
               "L.D factor (float32; 'L.D Factor').")
        .Int("ld_injection_control", VM_MEMBER(m_LDInjectionControl),
             "L.D injection control, on when nonzero (int32; 'L.D Injection "
             "Control').")
        .Int("tray_cooling", VM_MEMBER(m_TrayCooling),
             "Tray cooling, on when nonzero (int32; 'Tray Cooling').")
        .Text("first_transport_vial", VM_MEMBER(m_FirstTransportVial),
              "First transport vial, as a position text (text; 'First "
              "Transport Vial').")
        .Text("last_transport_vial", VM_MEMBER(m_LastTransportVial),
              "Last transport vial, as a position text (text; 'Last "
              "Transport Vial').")
        .Int("well_process_order", VM_MEMBER(m_WellProcessOrder),
             "Well process order, a code (int32; 'Well Process Order').")
        .Int("wash_method", VM_MEMBER(m_WashMethod),
             "Wash method, a code (int32; 'Wash Method').")
        .Int("wash_volume", VM_MEMBER(m_WashVolume),
             "Wash volume (int32; stored as 'Wash Volumn').");
    b.Finish("SamplerMethodConfig");
  }
}

}  // namespace velmaris_python
