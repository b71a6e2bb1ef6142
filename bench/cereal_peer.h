// cereal's binary archive over the plain structs: one serialize function
// per struct, every member in order, as a cereal user writes them.
#ifndef VELMARIS_BENCH_CEREAL_PEER_H_
#define VELMARIS_BENCH_CEREAL_PEER_H_

#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include "bench/plain_method.h"

namespace bench {

// cereal finds these overloads through the namespace of their argument, so they must stay in bench
// beside the structs. One function serves both saving and loading, which is why the struct is
// taken by non-const reference.
template <class Archive>
void serialize(Archive& archive, PlainPumpInitialConditions& v) {
  archive(v.flow_rate, v.run_time, v.pump_a_comp, v.pump_b_comp, v.pump_c_comp, v.pump_d_comp, v.solvent_a, v.solvent_b, v.solvent_c, v.solvent_d, v.pump_b_status, v.pump_c_status, v.pump_d_status, v.high_pressure, v.low_pressure, v.hold_gradient_active, v.flow_reduce_percent, v.flow_reduce);
}

template <class Archive>
void serialize(Archive& archive, PlainGradientEntry& v) {
  // Thirteen members of four bytes each, so an entry takes 52 bytes in the binary archive, without
  // field names or tags.
  archive(v.time, v.percent_a, v.percent_b, v.percent_c, v.percent_d, v.flow, v.loading_flow, v.event_a, v.event_b, v.event_3, v.event_6, v.event_7, v.event_8);
}

template <class Archive>
void serialize(Archive& archive, PlainPumpGradient& v) {
  // A vector is stored as its element count followed by the entries, each through the overload
  // above; ten entries add 520 bytes to the count.
  archive(v.entries);
}

template <class Archive>
void serialize(Archive& archive, PlainPumpInitialEvents& v) {
  archive(v.init_switch_1, v.init_switch_2, v.init_switch_3, v.init_switch_6, v.init_switch_7, v.init_switch_8, v.events_enabled);
}

template <class Archive>
void serialize(Archive& archive, PlainSamplerInitialCons& v) {
  // The three strings are stored with their lengths, so the size of this part varies with the
  // text.
  archive(v.vial_reference, v.injection_volume, v.syringe_volume, v.needle_height, v.flush_volume, v.rinsing_syringe_speed, v.sampling_syringe_speed, v.tubing_volume, v.loop_volume, v.injection_method);
}

template <class Archive>
void serialize(Archive& archive, PlainUVDetectorMethod& v) {
  archive(v.wavelength_1, v.wavelength_2, v.signal_range, v.time_constant, v.max_output_voltage, v.dual_ratio);
}

template <class Archive>
void serialize(Archive& archive, PlainSamplerMethodConfig& v) {
  archive(v.tray_cooling_temperature, v.ld_factor, v.ld_injection_control, v.tray_cooling, v.first_transport_vial, v.last_transport_vial, v.well_process_order, v.wash_method, v.wash_volume);
}

template <class Archive>
void serialize(Archive& archive, PlainMethod& v) {
  // The order here is the byte layout: changing it makes bytes saved earlier unreadable, as
  // nothing in them identifies a member.
  archive(v.initial_cons, v.gradient, v.initial_events, v.sampler_initial_cons, v.uv_detector, v.sampler_method_config);
}

}  // namespace bench

#endif  // VELMARIS_BENCH_CEREAL_PEER_H_
