/*
 * Copies a method field by field between plain structs and protocol-buffer messages, in both
 * directions, and builds the plain methods that the benchmarks work on. FillPeer and TakePeer hand
 * the six components one by one to the overloads of Fill (struct to message) and Take (message to
 * struct), which the compiler picks by argument type. PlainMethodWithEntries takes a fixture
 * method through ToPeer into a message, reads that with TakePeer, and keeps the result in a static
 * map by entry count. Values pass through unchecked and unconverted, so a field left out of either
 * direction would be lost without an error.
 */
#include "bench/proto_plain.h"

#include <cstddef>
#include <map>
#include <utility>

#include "bench/bench_fixture.h"
#include "bench/proto_peer.h"

namespace bench {
namespace {

// Each setter overwrites what the message held, so filling it twice leaves the same values as
// filling it once. The compositions and solvents are copied whatever the pump status flags say, so
// a pump that is off keeps its settings.
void Fill(const PlainPumpInitialConditions& from, velmaris_bench::PumpInitialConditions* to) {
  to->set_flow_rate(from.flow_rate);
  to->set_run_time(from.run_time);
  to->set_pump_a_comp(from.pump_a_comp);
  to->set_pump_b_comp(from.pump_b_comp);
  to->set_pump_c_comp(from.pump_c_comp);
  to->set_pump_d_comp(from.pump_d_comp);
  to->set_solvent_a(from.solvent_a);
  to->set_solvent_b(from.solvent_b);
  to->set_solvent_c(from.solvent_c);
  to->set_solvent_d(from.solvent_d);
  to->set_pump_b_status(from.pump_b_status);
  to->set_pump_c_status(from.pump_c_status);
  to->set_pump_d_status(from.pump_d_status);
  to->set_high_pressure(from.high_pressure);
  to->set_low_pressure(from.low_pressure);
  to->set_hold_gradient_active(from.hold_gradient_active);
  to->set_flow_reduce_percent(from.flow_reduce_percent);
  to->set_flow_reduce(from.flow_reduce);
}

// Mirror of the Fill above, and the two must list the same fields. A field missing from the
// message reads as its protocol-buffer default, so an old value in `to` is overwritten rather than
// kept.
void Take(const velmaris_bench::PumpInitialConditions& from, PlainPumpInitialConditions* to) {
  to->flow_rate = from.flow_rate();
  to->run_time = from.run_time();
  to->pump_a_comp = from.pump_a_comp();
  to->pump_b_comp = from.pump_b_comp();
  to->pump_c_comp = from.pump_c_comp();
  to->pump_d_comp = from.pump_d_comp();
  to->solvent_a = from.solvent_a();
  to->solvent_b = from.solvent_b();
  to->solvent_c = from.solvent_c();
  to->solvent_d = from.solvent_d();
  to->pump_b_status = from.pump_b_status();
  to->pump_c_status = from.pump_c_status();
  to->pump_d_status = from.pump_d_status();
  to->high_pressure = from.high_pressure();
  to->low_pressure = from.low_pressure();
  to->hold_gradient_active = from.hold_gradient_active();
  to->flow_reduce_percent = from.flow_reduce_percent();
  to->flow_reduce = from.flow_reduce();
}

// Fills one timetable row. The percentages are not added up or adjusted here: a row of 60, 30, 0
// and 0 is stored just so.
void Fill(const PlainGradientEntry& from, velmaris_bench::GradientEntry* to) {
  to->set_time(from.time);
  to->set_percent_a(from.percent_a);
  to->set_percent_b(from.percent_b);
  to->set_percent_c(from.percent_c);
  to->set_percent_d(from.percent_d);
  to->set_flow(from.flow);
  to->set_loading_flow(from.loading_flow);
  to->set_event_a(from.event_a);
  to->set_event_b(from.event_b);
  to->set_event_3(from.event_3);
  to->set_event_6(from.event_6);
  to->set_event_7(from.event_7);
  to->set_event_8(from.event_8);
}

void Take(const velmaris_bench::GradientEntry& from, PlainGradientEntry* to) {
  to->time = from.time();
  to->percent_a = from.percent_a();
  to->percent_b = from.percent_b();
  to->percent_c = from.percent_c();
  to->percent_d = from.percent_d();
  to->flow = from.flow();
  to->loading_flow = from.loading_flow();
  to->event_a = from.event_a();
  to->event_b = from.event_b();
  to->event_3 = from.event_3();
  to->event_6 = from.event_6();
  to->event_7 = from.event_7();
  to->event_8 = from.event_8();
}

// Rows are appended, so the target has to start without entries: filling the same message twice
// from a table of 3 rows would leave 6.
void Fill(const PlainPumpGradient& from, velmaris_bench::PumpGradient* to) {
  // Makes room for the row pointers in one step and leaves the size unchanged; add_entries below
  // still creates the rows. The cast is there because protocol-buffer containers count in int.
  to->mutable_entries()->Reserve(static_cast<int>(from.entries.size()));
  for (const PlainGradientEntry& item : from.entries) Fill(item, to->add_entries());
}

// Replaces the table whatever it held: a target of 5 rows given a message of 3 ends with 3. Rows
// keep the message's order and repeated times stay, since nothing goes through AddTableEntry here.
void Take(const velmaris_bench::PumpGradient& from, PlainPumpGradient* to) {
  to->entries.resize(static_cast<std::size_t>(from.entries_size()));
  // Writes into rows that the resize has already made, so the resize must come first; a message
  // without entries leaves the table empty.
  for (int i = 0; i < from.entries_size(); ++i) Take(from.entries(i), &to->entries[static_cast<std::size_t>(i)]);
}

// The switch numbers jump from 3 to 6 in both types. Switch values are copied even when
// events_enabled is off, so turning events back on finds them unchanged.
void Fill(const PlainPumpInitialEvents& from, velmaris_bench::PumpInitialEvents* to) {
  to->set_init_switch_1(from.init_switch_1);
  to->set_init_switch_2(from.init_switch_2);
  to->set_init_switch_3(from.init_switch_3);
  to->set_init_switch_6(from.init_switch_6);
  to->set_init_switch_7(from.init_switch_7);
  to->set_init_switch_8(from.init_switch_8);
  to->set_events_enabled(from.events_enabled);
}

void Take(const velmaris_bench::PumpInitialEvents& from, PlainPumpInitialEvents* to) {
  to->init_switch_1 = from.init_switch_1();
  to->init_switch_2 = from.init_switch_2();
  to->init_switch_3 = from.init_switch_3();
  to->init_switch_6 = from.init_switch_6();
  to->init_switch_7 = from.init_switch_7();
  to->init_switch_8 = from.init_switch_8();
  to->events_enabled = from.events_enabled();
}

// Volumes, speeds and the needle height go over as they are, with no change of unit, so both sides
// must mean the same unit by a field.
void Fill(const PlainSamplerInitialCons& from, velmaris_bench::SamplerInitialCons* to) {
  to->set_vial_reference(from.vial_reference);
  to->set_injection_volume(from.injection_volume);
  to->set_syringe_volume(from.syringe_volume);
  to->set_needle_height(from.needle_height);
  to->set_flush_volume(from.flush_volume);
  to->set_rinsing_syringe_speed(from.rinsing_syringe_speed);
  to->set_sampling_syringe_speed(from.sampling_syringe_speed);
  to->set_tubing_volume(from.tubing_volume);
  to->set_loop_volume(from.loop_volume);
  to->set_injection_method(from.injection_method);
}

void Take(const velmaris_bench::SamplerInitialCons& from, PlainSamplerInitialCons* to) {
  to->vial_reference = from.vial_reference();
  to->injection_volume = from.injection_volume();
  to->syringe_volume = from.syringe_volume();
  to->needle_height = from.needle_height();
  to->flush_volume = from.flush_volume();
  to->rinsing_syringe_speed = from.rinsing_syringe_speed();
  to->sampling_syringe_speed = from.sampling_syringe_speed();
  to->tubing_volume = from.tubing_volume();
  to->loop_volume = from.loop_volume();
  to->injection_method = from.injection_method();
}

void Fill(const PlainUVDetectorMethod& from, velmaris_bench::UVDetectorMethod* to) {
  to->set_wavelength_1(from.wavelength_1);
  to->set_wavelength_2(from.wavelength_2);
  to->set_signal_range(from.signal_range);
  to->set_time_constant(from.time_constant);
  to->set_max_output_voltage(from.max_output_voltage);
  to->set_dual_ratio(from.dual_ratio);
}

void Take(const velmaris_bench::UVDetectorMethod& from, PlainUVDetectorMethod* to) {
  to->wavelength_1 = from.wavelength_1();
  to->wavelength_2 = from.wavelength_2();
  to->signal_range = from.signal_range();
  to->time_constant = from.time_constant();
  to->max_output_voltage = from.max_output_voltage();
  to->dual_ratio = from.dual_ratio();
}

void Fill(const PlainSamplerMethodConfig& from, velmaris_bench::SamplerMethodConfig* to) {
  to->set_tray_cooling_temperature(from.tray_cooling_temperature);
  to->set_ld_factor(from.ld_factor);
  to->set_ld_injection_control(from.ld_injection_control);
  to->set_tray_cooling(from.tray_cooling);
  to->set_first_transport_vial(from.first_transport_vial);
  to->set_last_transport_vial(from.last_transport_vial);
  to->set_well_process_order(from.well_process_order);
  to->set_wash_method(from.wash_method);
  to->set_wash_volume(from.wash_volume);
}

void Take(const velmaris_bench::SamplerMethodConfig& from, PlainSamplerMethodConfig* to) {
  to->tray_cooling_temperature = from.tray_cooling_temperature();
  to->ld_factor = from.ld_factor();
  to->ld_injection_control = from.ld_injection_control();
  to->tray_cooling = from.tray_cooling();
  to->first_transport_vial = from.first_transport_vial();
  to->last_transport_vial = from.last_transport_vial();
  to->well_process_order = from.well_process_order();
  to->wash_method = from.wash_method();
  to->wash_volume = from.wash_volume();
}

}  // namespace

// Expects a fresh message, because the gradient appends while the other components overwrite. The
// mutable_ calls create their submessage on first use, so all six components are present
// afterwards, even an empty gradient or one holding only defaults.
void FillPeer(const PlainMethod& from, velmaris_bench::Method* to) {
  Fill(from.initial_cons, to->mutable_initial_cons());
  Fill(from.gradient, to->mutable_gradient());
  Fill(from.initial_events, to->mutable_initial_events());
  Fill(from.sampler_initial_cons, to->mutable_sampler_initial_cons());
  Fill(from.uv_detector, to->mutable_uv_detector());
  Fill(from.sampler_method_config, to->mutable_sampler_method_config());
}

// Needs no test for presence: an absent component reads as its default instance, which gives
// default values and, for the gradient, no rows. `to` may therefore be reused, as its earlier
// contents are replaced.
void TakePeer(const velmaris_bench::Method& from, PlainMethod* to) {
  Take(from.initial_cons(), &to->initial_cons);
  Take(from.gradient(), &to->gradient);
  Take(from.initial_events(), &to->initial_events);
  Take(from.sampler_initial_cons(), &to->sampler_initial_cons);
  Take(from.uv_detector(), &to->uv_detector);
  Take(from.sampler_method_config(), &to->sampler_method_config);
}

// Builds the method for a count on first request and returns the kept one after that: calls with
// 10, 1000 and 10 build two. The reference stays good until the program ends, since map nodes do
// not move when others are added and nothing is erased. The map has no lock, so calls must not
// overlap between threads. A first call includes the building cost and belongs outside a timed
// loop.
const PlainMethod& PlainMethodWithEntries(int count) {
  static std::map<int, PlainMethod> built;
  auto found = built.find(count);
  if (found == built.end()) {
    velmaris_bench::Method peer;
    // Going through the peer reuses the two existing conversions, so the plain method holds just
    // what the message carried and needs no reader of its own for the method class.
    ToPeer(MethodWithEntries(count), &peer);
    PlainMethod plain;
    TakePeer(peer, &plain);
    // Moving hands the rows to the map instead of copying them, which matters for long tables. The
    // find above missed, so emplace does insert, and `first` is the iterator to the new node.
    found = built.emplace(count, std::move(plain)).first;
  }
  return found->second;
}

}  // namespace bench
