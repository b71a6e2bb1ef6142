#include "method/constant_texts.h"

#include <memory>

namespace velmaris {

namespace {

// Released at unload; a function-local holder so that it exists before the
// load step first touches it, whatever the order of the library's statics.
std::unique_ptr<ConstantTexts>& Holder() {
  static std::unique_ptr<ConstantTexts> texts;
  return texts;
}

}  // namespace

ConstantTexts::ConstantTexts()
    : m_PumpKind("PUMP"),
      m_SamplerKind("AUTOSAMPLER"),
      m_DetectorKindFormat("DETECTOR%d"),
      m_PumpMake("VelMaris"),
      m_SamplerMake("Tavik"),
      m_PumpMakeUpper("VELMARIS"),
      m_SamplerMakeUpper("TAVIK"),
      m_DetectorMake("Velmaris"),
      m_SelectPump("PUMP"),
      m_SelectSampler("AUTOSAMPLER"),
      m_SelectDetector("UVDETECTOR"),
      m_SelectAll("ALL"),
      m_SectionBreak("\n") {}

const ConstantTexts& ConstantTexts::Get() {
  if (!Holder()) Build();
  return *Holder();
}

void ConstantTexts::Build() {
  if (!Holder()) Holder().reset(new ConstantTexts());
}

void ConstantTexts::Release() { Holder().reset(); }

bool ConstantTexts::IsBuilt() { return Holder() != nullptr; }

}  // namespace velmaris
