#include "method/library_module.h"

#include <utility>

#include "detector/uv_detector_method.h"
#include "method/constant_texts.h"
#include "method/velmaris_method.h"
#include "pump/gradient.h"
#include "pump/gradient_entry.h"
#include "pump/gradient_table.h"
#include "pump/initial_conditions.h"
#include "pump/initial_events.h"
#include "sampler/autosampler_initial_cons.h"
#include "sampler/autosampler_method_config.h"

namespace velmaris {

namespace {

struct ModuleState {
  int m_Attached = 0;
  void* m_Instance = nullptr;
};

ModuleState& Module() {
  static ModuleState state;
  return state;
}

}  // namespace

std::vector<ClassRecord> VelMarisLibraryClasses() {
  return {
      ClassOperationsOf<CVelMarisMethod>::Record("CVelMarisMethod"),
      ClassOperationsOf<CVelMarisInitialConditions>::Record(
          "CVelMarisInitialConditions"),
      ClassOperationsOf<CVelMarisGradient>::Record("CVelMarisGradient"),
      ClassOperationsOf<CVelMarisGradientTable>::Record(
          "CVelMarisGradientTable"),
      ClassOperationsOf<CVelMarisGradientEntry>::Record(
          "CVelMarisGradientEntry"),
      ClassOperationsOf<CVelMarisInitialEvents>::Record(
          "CVelMarisInitialEvents"),
      ClassOperationsOf<CTavikAutoSamplerInitialCons>::Record(
          "CTavikAutoSamplerInitialCons"),
      ClassOperationsOf<CVelMarisUVDetectorMethod>::Record(
          "CVelMarisUVDetectorMethod"),
      ClassOperationsOf<CTavikAutoSamplerMethodConfig>::Record(
          "CTavikAutoSamplerMethodConfig"),
  };
}

void VelMarisLibraryAttach(void* instance) {
  ModuleState& module = Module();
  if (module.m_Attached > 0) {
    ++module.m_Attached;
    return;
  }
  // What the host registered so far is not ours: it is set aside while the
  // library builds itself and given back before the library's record joins
  // the chain, whatever happens in between.
  ClassLists host_lists = SetAsideClassLists();
  bool restored = false;
  try {
    ConstantTexts::Build();
    LibraryRecord record;
    record.m_Name = kVelMarisLibraryName;
    record.m_Instance = instance;
    record.m_Classes = VelMarisLibraryClasses();
    // Anything registered while the lists were set aside came from the
    // library's own objects.
    ClassLists own = RestoreClassLists(std::move(host_lists));
    restored = true;
    for (ClassRecord& registered : own.m_Classes) {
      record.m_Classes.push_back(std::move(registered));
    }
    AddLibrary(std::move(record));
  } catch (...) {
    // Out of memory while loading: leave the framework as it was found.
    if (!restored) RestoreClassLists(std::move(host_lists));
    ConstantTexts::Release();
    throw;
  }
  module.m_Instance = instance;
  module.m_Attached = 1;
}

void VelMarisLibraryDetach() {
  ModuleState& module = Module();
  if (module.m_Attached == 0) return;
  if (--module.m_Attached > 0) return;
  // The record points into the library's code: it leaves the chain before
  // anything of the library is released.
  RemoveLibrary(module.m_Instance);
  module.m_Instance = nullptr;
  ConstantTexts::Release();
}

}  // namespace velmaris
