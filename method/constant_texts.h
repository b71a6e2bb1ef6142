// The constant texts of the method's own print operations: the instrument
// kinds it asks the configuration for, the maker words it expects, the
// export's section selectors and the text written between export sections.
//
// Built once when the library is loaded and released when it is unloaded;
// never changed in between, so every method may read them at any time. A
// program that links the library statically, and so never loads it, gets
// them built at first use instead.
#ifndef VELMARIS_METHOD_CONSTANT_TEXTS_H_
#define VELMARIS_METHOD_CONSTANT_TEXTS_H_

#include <string>

namespace velmaris {

class ConstantTexts {
 public:
  // The set in use, built now if the library's load step has not run.
  static const ConstantTexts& Get();
  static void Build();
  static void Release();
  static bool IsBuilt();

  // Instrument kinds asked of RegGetInstrumentMake; the detector's holds
  // its number as "%d".
  std::string m_PumpKind;
  std::string m_SamplerKind;
  std::string m_DetectorKindFormat;
  // Maker words: the report compares the pump and sampler makes with the
  // first two exactly, the export compares the upper-cased makes with the
  // next two; a UV detector's make matches the last, ignoring case.
  std::string m_PumpMake;
  std::string m_SamplerMake;
  std::string m_PumpMakeUpper;
  std::string m_SamplerMakeUpper;
  std::string m_DetectorMake;
  // Export section selectors, compared exactly.
  std::string m_SelectPump;
  std::string m_SelectSampler;
  std::string m_SelectDetector;
  std::string m_SelectAll;
  std::string m_SectionBreak;

 private:
  ConstantTexts();
};

}  // namespace velmaris

#endif  // VELMARIS_METHOD_CONSTANT_TEXTS_H_
