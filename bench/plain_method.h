// The same values as a method, in plain structs: what a host that picked
// another codec would load into and save from. The peers of the benchmarks
// (protocol buffers, cereal's binary archive) are measured on these, so
// that no conversion through our classes is charged to them.
#ifndef VELMARIS_BENCH_PLAIN_METHOD_H_
#define VELMARIS_BENCH_PLAIN_METHOD_H_

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct PlainPumpInitialConditions {
  float flow_rate = {};
  float run_time = {};
  std::int32_t pump_a_comp = {};
  std::int32_t pump_b_comp = {};
  std::int32_t pump_c_comp = {};
  std::int32_t pump_d_comp = {};
  std::string solvent_a = {};
  std::string solvent_b = {};
  std::string solvent_c = {};
  std::string solvent_d = {};
  std::int32_t pump_b_status = {};
  std::int32_t pump_c_status = {};
  std::int32_t pump_d_status = {};
  std::int32_t high_pressure = {};
  std::int32_t low_pressure = {};
  std::int32_t hold_gradient_active = {};
  std::int32_t flow_reduce_percent = {};
  std::int32_t flow_reduce = {};
};

struct PlainGradientEntry {
  float time = {};
  std::int32_t percent_a = {};
  std::int32_t percent_b = {};
  std::int32_t percent_c = {};
  std::int32_t percent_d = {};
  float flow = {};
  float loading_flow = {};
  std::int32_t event_a = {};
  std::int32_t event_b = {};
  std::int32_t event_3 = {};
  std::int32_t event_6 = {};
  std::int32_t event_7 = {};
  std::int32_t event_8 = {};
};

struct PlainPumpGradient {
  std::vector<PlainGradientEntry> entries;
};

struct PlainPumpInitialEvents {
  std::int32_t init_switch_1 = {};
  std::int32_t init_switch_2 = {};
  std::int32_t init_switch_3 = {};
  std::int32_t init_switch_6 = {};
  std::int32_t init_switch_7 = {};
  std::int32_t init_switch_8 = {};
  std::int32_t events_enabled = {};
};

struct PlainSamplerInitialCons {
  std::string vial_reference = {};
  float injection_volume = {};
  std::int32_t syringe_volume = {};
  std::int32_t needle_height = {};
  std::int32_t flush_volume = {};
  std::int32_t rinsing_syringe_speed = {};
  std::string sampling_syringe_speed = {};
  float tubing_volume = {};
  std::int32_t loop_volume = {};
  std::string injection_method = {};
};

struct PlainUVDetectorMethod {
  std::int32_t wavelength_1 = {};
  std::int32_t wavelength_2 = {};
  float signal_range = {};
  float time_constant = {};
  float max_output_voltage = {};
  std::int32_t dual_ratio = {};
};

struct PlainSamplerMethodConfig {
  std::int32_t tray_cooling_temperature = {};
  float ld_factor = {};
  std::int32_t ld_injection_control = {};
  std::int32_t tray_cooling = {};
  std::string first_transport_vial = {};
  std::string last_transport_vial = {};
  std::int32_t well_process_order = {};
  std::int32_t wash_method = {};
  std::int32_t wash_volume = {};
};

struct PlainMethod {
  PlainPumpInitialConditions initial_cons;
  PlainPumpGradient gradient;
  PlainPumpInitialEvents initial_events;
  PlainSamplerInitialCons sampler_initial_cons;
  PlainUVDetectorMethod uv_detector;
  PlainSamplerMethodConfig sampler_method_config;
};

// The plain copy of a method, through its protocol-buffer peer (built once
// per size, outside any measurement).
const PlainMethod& PlainMethodWithEntries(int count);

}  // namespace bench

#endif  // VELMARIS_BENCH_PLAIN_METHOD_H_
