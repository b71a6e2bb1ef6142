/*
 * Converts a method to its protocol-buffer message and back, one component at a time. The two
 * public functions go through the same six components in the same order, and overloads in the
 * unnamed namespace, chosen by argument type, copy the members. On the way out a component is
 * fetched into a local object and copied into its sub-message; on the way in a local object is
 * filled and then set on the method. The overloads come in pairs, so a member added to one
 * direction must be added to the other, or its value is lost in the round trip.
 */
#include "bench/proto_peer.h"

#include "pump/gradient_entry.h"
#include "pump/gradient_table.h"

namespace bench {
namespace {

// Copies the eighteen members one to one, with no conversion of units or check of ranges, so that
// the round trip can give back equal values.
void ToPeer(const CVelMarisInitialConditions& from,
            velmaris_bench::PumpInitialConditions* to) {
  to->set_flow_rate(from.m_FlowRate);
  to->set_run_time(from.m_RunTime);
  to->set_pump_a_comp(from.m_PumpAComp);
  to->set_pump_b_comp(from.m_PumpBComp);
  to->set_pump_c_comp(from.m_PumpCComp);
  to->set_pump_d_comp(from.m_PumpDComp);
  to->set_solvent_a(from.m_SolventA);
  to->set_solvent_b(from.m_SolventB);
  to->set_solvent_c(from.m_SolventC);
  to->set_solvent_d(from.m_SolventD);
  to->set_pump_b_status(from.m_PumpBStatus);
  to->set_pump_c_status(from.m_PumpCStatus);
  to->set_pump_d_status(from.m_PumpDStatus);
  to->set_high_pressure(from.m_HighPressure);
  to->set_low_pressure(from.m_LowPressure);
  to->set_hold_gradient_active(from.m_HoldGradientActive);
  to->set_flow_reduce_percent(from.m_FlowReducePercent);
  to->set_flow_reduce(from.m_FlowReduce);
}

// A field absent from the message reads as its default, so every member listed here is overwritten
// in any case and none keeps its earlier value.
void FromPeer(const velmaris_bench::PumpInitialConditions& from,
              CVelMarisInitialConditions* to) {
  to->m_FlowRate = from.flow_rate();
  to->m_RunTime = from.run_time();
  to->m_PumpAComp = from.pump_a_comp();
  to->m_PumpBComp = from.pump_b_comp();
  to->m_PumpCComp = from.pump_c_comp();
  to->m_PumpDComp = from.pump_d_comp();
  to->m_SolventA = from.solvent_a();
  to->m_SolventB = from.solvent_b();
  to->m_SolventC = from.solvent_c();
  to->m_SolventD = from.solvent_d();
  to->m_PumpBStatus = from.pump_b_status();
  to->m_PumpCStatus = from.pump_c_status();
  to->m_PumpDStatus = from.pump_d_status();
  to->m_HighPressure = from.high_pressure();
  to->m_LowPressure = from.low_pressure();
  to->m_HoldGradientActive = from.hold_gradient_active();
  to->m_FlowReducePercent = from.flow_reduce_percent();
  to->m_FlowReduce = from.flow_reduce();
}

// Takes the entry by non-const reference because its accessors hand out references for writing as
// well, as the assignments in FromPeer show.
void ToPeer(CVelMarisGradientEntry& from, velmaris_bench::GradientEntry* to) {
  to->set_time(from.Time());
  to->set_percent_a(from.PercentA());
  to->set_percent_b(from.PercentB());
  to->set_percent_c(from.PercentC());
  to->set_percent_d(from.PercentD());
  to->set_flow(from.Flow());
  to->set_loading_flow(from.LoadingFlow());
  to->set_event_a(from.EventA());
  to->set_event_b(from.EventB());
  to->set_event_3(from.Event3());
  to->set_event_6(from.Event6());
  to->set_event_7(from.Event7());
  to->set_event_8(from.Event8());
}

// All thirteen members must be assigned: the caller reuses one entry for every row, so a member
// left out would keep the value of the row before.
void FromPeer(const velmaris_bench::GradientEntry& from,
              CVelMarisGradientEntry* to) {
  to->Time() = from.time();
  to->PercentA() = from.percent_a();
  to->PercentB() = from.percent_b();
  to->PercentC() = from.percent_c();
  to->PercentD() = from.percent_d();
  to->Flow() = from.flow();
  to->LoadingFlow() = from.loading_flow();
  to->EventA() = from.event_a();
  to->EventB() = from.event_b();
  to->Event3() = from.event_3();
  to->Event6() = from.event_6();
  to->Event7() = from.event_7();
  to->Event8() = from.event_8();
}

// The switches are numbered 1, 2, 3, 6, 7 and 8, with a gap at 4 and 5, so they are copied by name
// and not by a running index.
void ToPeer(const CVelMarisInitialEvents& from,
            velmaris_bench::PumpInitialEvents* to) {
  to->set_init_switch_1(from.m_InitSwitch1);
  to->set_init_switch_2(from.m_InitSwitch2);
  to->set_init_switch_3(from.m_InitSwitch3);
  to->set_init_switch_6(from.m_InitSwitch6);
  to->set_init_switch_7(from.m_InitSwitch7);
  to->set_init_switch_8(from.m_InitSwitch8);
  to->set_events_enabled(from.m_EventsEnabled);
}

void FromPeer(const velmaris_bench::PumpInitialEvents& from,
              CVelMarisInitialEvents* to) {
  to->m_InitSwitch1 = from.init_switch_1();
  to->m_InitSwitch2 = from.init_switch_2();
  to->m_InitSwitch3 = from.init_switch_3();
  to->m_InitSwitch6 = from.init_switch_6();
  to->m_InitSwitch7 = from.init_switch_7();
  to->m_InitSwitch8 = from.init_switch_8();
  to->m_EventsEnabled = from.events_enabled();
}

void ToPeer(const CTavikAutoSamplerInitialCons& from,
            velmaris_bench::SamplerInitialCons* to) {
  to->set_vial_reference(from.m_VialReference);
  to->set_injection_volume(from.m_InjectionVolume);
  to->set_syringe_volume(from.m_SyringeVolume);
  to->set_needle_height(from.m_NeedleHeight);
  to->set_flush_volume(from.m_FlushVolume);
  // The two speeds differ in kind: plain_method.h holds the rinsing speed as a number and the
  // sampling speed as a string.
  to->set_rinsing_syringe_speed(from.m_RinsingSyringeSpeed);
  to->set_sampling_syringe_speed(from.m_SamplingSyringeSpeed);
  to->set_tubing_volume(from.m_TubingVolume);
  to->set_loop_volume(from.m_LoopVolume);
  to->set_injection_method(from.m_InjectionMethod);
}

void FromPeer(const velmaris_bench::SamplerInitialCons& from,
              CTavikAutoSamplerInitialCons* to) {
  to->m_VialReference = from.vial_reference();
  to->m_InjectionVolume = from.injection_volume();
  to->m_SyringeVolume = from.syringe_volume();
  to->m_NeedleHeight = from.needle_height();
  to->m_FlushVolume = from.flush_volume();
  to->m_RinsingSyringeSpeed = from.rinsing_syringe_speed();
  to->m_SamplingSyringeSpeed = from.sampling_syringe_speed();
  to->m_TubingVolume = from.tubing_volume();
  to->m_LoopVolume = from.loop_volume();
  to->m_InjectionMethod = from.injection_method();
}

void ToPeer(const CVelMarisUVDetectorMethod& from,
            velmaris_bench::UVDetectorMethod* to) {
  to->set_wavelength_1(from.m_Wavelength1);
  to->set_wavelength_2(from.m_Wavelength2);
  to->set_signal_range(from.m_SignalRange);
  to->set_time_constant(from.m_TimeConstant);
  to->set_max_output_voltage(from.m_MaxOutputVoltage);
  to->set_dual_ratio(from.m_DualRatio);
}

// Members are matched by name alone; the two wavelengths look alike to the compiler, so swapping
// them would still build.
void FromPeer(const velmaris_bench::UVDetectorMethod& from,
              CVelMarisUVDetectorMethod* to) {
  to->m_Wavelength1 = from.wavelength_1();
  to->m_Wavelength2 = from.wavelength_2();
  to->m_SignalRange = from.signal_range();
  to->m_TimeConstant = from.time_constant();
  to->m_MaxOutputVoltage = from.max_output_voltage();
  to->m_DualRatio = from.dual_ratio();
}

// Covers the settings the sampler keeps apart from its initial conditions; they travel in a
// sub-message of their own.
void ToPeer(const CTavikAutoSamplerMethodConfig& from,
            velmaris_bench::SamplerMethodConfig* to) {
  to->set_tray_cooling_temperature(from.m_TrayCoolingTemperature);
  to->set_ld_factor(from.m_LDFactor);
  to->set_ld_injection_control(from.m_LDInjectionControl);
  to->set_tray_cooling(from.m_TrayCooling);
  to->set_first_transport_vial(from.m_FirstTransportVial);
  to->set_last_transport_vial(from.m_LastTransportVial);
  to->set_well_process_order(from.m_WellProcessOrder);
  to->set_wash_method(from.m_WashMethod);
  to->set_wash_volume(from.m_WashVolume);
}

void FromPeer(const velmaris_bench::SamplerMethodConfig& from,
              CTavikAutoSamplerMethodConfig* to) {
  to->m_TrayCoolingTemperature = from.tray_cooling_temperature();
  to->m_LDFactor = from.ld_factor();
  to->m_LDInjectionControl = from.ld_injection_control();
  to->m_TrayCooling = from.tray_cooling();
  to->m_FirstTransportVial = from.first_transport_vial();
  to->m_LastTransportVial = from.last_transport_vial();
  to->m_WellProcessOrder = from.well_process_order();
  to->m_WashMethod = from.wash_method();
  to->m_WashVolume = from.wash_volume();
}

}  // namespace

void ToPeer(const CVelMarisMethod& method, velmaris_bench::Method* peer) {
  // Callers may pass a message used before. Without this, add_entries would append to the old
  // rows: a second call with ten rows would leave twenty. Clear lets the message keep memory it
  // can use again.
  peer->Clear();

  CVelMarisInitialConditions initial_cons;
  method.GetInitialCons(initial_cons);
  // mutable_ creates the sub-message when it is not there yet, so the component is marked present
  // even if its values are all defaults.
  ToPeer(initial_cons, peer->mutable_initial_cons());

  CVelMarisGradientTable table = method.GetGradient();
  const int count = table.GetSize();
  velmaris_bench::PumpGradient* gradient = peer->mutable_gradient();
  // Makes room for all the row pointers at once, so that the array does not grow step by step on
  // large tables; the rows themselves are still added one by one.
  gradient->mutable_entries()->Reserve(count);
  CVelMarisGradientEntry entry;
  for (int i = 0; i < count; ++i) {
    // Rows are read by index from 0 to count - 1 into the one reused entry, and appended in that
    // order, so the message keeps the order of the table.
    table.GetTableEntry(i, entry);
    ToPeer(entry, gradient->add_entries());
  }

  CVelMarisInitialEvents initial_events;
  // The remaining components follow the same pattern: fetch a copy, then fill the sub-message from
  // it.
  method.GetInitialEvents(initial_events);
  ToPeer(initial_events, peer->mutable_initial_events());

  CTavikAutoSamplerInitialCons sampler;
  method.GetSamplerInitialCons(sampler);
  ToPeer(sampler, peer->mutable_sampler_initial_cons());

  CVelMarisUVDetectorMethod detector;
  method.GetUVDetector(detector);
  ToPeer(detector, peer->mutable_uv_detector());

  CTavikAutoSamplerMethodConfig config;
  method.GetSamplerMethodConfig(config);
  ToPeer(config, peer->mutable_sampler_method_config());
}

// The method is not reset first: each of the six setters is given a newly filled component, which
// lets BM_ProtoLoad use the same method for every iteration.
void FromPeer(const velmaris_bench::Method& peer, CVelMarisMethod* method) {
  CVelMarisInitialConditions initial_cons;
  FromPeer(peer.initial_cons(), &initial_cons);
  method->SetInitialCons(initial_cons);

  // The table starts out new on each call, so rows from an earlier message cannot pile up in it.
  CVelMarisGradientTable table;
  CVelMarisGradientEntry entry;
  for (const velmaris_bench::GradientEntry& stored : peer.gradient().entries()) {
    FromPeer(stored, &entry);
    // Each row goes through the table's own add, in the order stored in the message, so the cost
    // of that add belongs to the load.
    table.AddTableEntry(entry);
  }
  // Set only when all rows are in, so the method is handed a complete table.
  method->SetGradient(table);

  CVelMarisInitialEvents initial_events;
  FromPeer(peer.initial_events(), &initial_events);
  method->SetInitialEvents(initial_events);

  CTavikAutoSamplerInitialCons sampler;
  FromPeer(peer.sampler_initial_cons(), &sampler);
  method->SetSamplerInitialCons(sampler);

  CVelMarisUVDetectorMethod detector;
  FromPeer(peer.uv_detector(), &detector);
  method->SetUVDetector(detector);

  // Like the other components, this starts as a newly constructed object and has its listed
  // members filled from the message before the method receives it.
  CTavikAutoSamplerMethodConfig config;
  FromPeer(peer.sampler_method_config(), &config);
  method->SetSamplerMethodConfig(config);
}

}  // namespace bench
