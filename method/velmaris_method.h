// The complete instrument method of the line: the pump initial conditions,
// the gradient program, the pump's initial event states, the autosampler
// initial conditions, the UV detector settings and the autosampler method
// configuration, held by value in that order. The order rules construction,
// copying, comparison and the field table (the top level of a stored
// method); destruction runs in reverse.
//
// Components are copied out and in whole; nothing is validated. Creating a
// method reads the sampler type from the configuration (the autosampler
// method configuration's defaults depend on it).
//
// Files and archives: a load that fails leaves the method exactly as it
// was, and a save that fails leaves an existing file byte-identical. The
// disk-file operations return 1 or 0 and let no exception of the
// framework's family (FrameworkException) escape; other exceptions pass.
//
// Printing asks the configuration which pump, autosampler and UV detector
// are configured, anew at every call, and prints only their sections.
#ifndef VELMARIS_METHOD_VELMARIS_METHOD_H_
#define VELMARIS_METHOD_VELMARIS_METHOD_H_

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "detector/uv_detector_method.h"
#include "host/runtime/export.h"
#include "host/persistence/persist_types.h"
#include "method/lc_method.h"
#include "pump/gradient.h"
#include "pump/gradient_table.h"
#include "pump/initial_conditions.h"
#include "pump/initial_events.h"
#include "sampler/autosampler_initial_cons.h"
#include "sampler/autosampler_method_config.h"

class ExportRecord;
class ReportPrinter;
class SecureArchive;

class VELMARIS_METHOD_API CVelMarisMethod : public LCMethod {
 public:
  CVelMarisMethod();
  CVelMarisMethod(const CVelMarisMethod& other);
  CVelMarisMethod& operator=(const CVelMarisMethod& other);

  // 1 when all six components are equal, tested in member order.
  int operator==(const CVelMarisMethod& other) const;

  void Fields(PersistentFieldList& fields,
              EHResult (*&handler)(PersistError&, PersistentObject*)) override;

  ~CVelMarisMethod() override;
  // The pump's run time in minutes.
  double GetRunLength() override;
  float GetRunTime() const;

  // Saves into, or loads from, `archive`; the archive decides. A load that
  // fails changes nothing.
  virtual void Serialize(SecureArchive& archive);
  // The export record of the sections that `selector` ("PUMP",
  // "AUTOSAMPLER", "UVDETECTOR" or "ALL", exactly) names. A null record
  // writes nothing and asks nothing of the configuration; a null selector
  // names no section.
  virtual void Print(ExportRecord* record, const char* selector);
  // The report of every configured instrument. A null printer writes
  // nothing and asks nothing of the configuration.
  virtual void Print(ReportPrinter* printer);

  // 1 when loaded, 0 otherwise (the method is then unchanged).
  int GetMethodFromDiskFile(const std::string& path);
  // 1 when saved, 0 otherwise (an existing file is then unchanged).
  int PutMethodToDiskFile(const std::string& path);
  // The same with the file's bytes in memory (a method kept in a database,
  // sent over a link, or handed to another language), with every check and
  // error of the disk file; errors name the bytes "<bytes>". Get: 1 when
  // loaded, 0 otherwise (the method is then unchanged). Put: 1 when
  // `file_bytes` holds the bytes PutMethodToDiskFile would write, 0
  // otherwise (it is then unchanged). Clear a vector to reuse its room.
  int GetMethodFromBytes(const unsigned char* data, std::size_t size);
  int PutMethodToBytes(std::vector<unsigned char>& file_bytes);

  void GetInitialCons(CVelMarisInitialConditions& target) const;
  void SetInitialCons(const CVelMarisInitialConditions& source);
  void GetGradient(CVelMarisGradient& target) const;
  void SetGradient(const CVelMarisGradient& source);
  // The gradient program's timetable alone.
  CVelMarisGradientTable GetGradient() const;
  void SetGradient(CVelMarisGradientTable table);
  void GetInitialEvents(CVelMarisInitialEvents& target) const;
  void SetInitialEvents(const CVelMarisInitialEvents& source);
  void GetSamplerInitialCons(CTavikAutoSamplerInitialCons& target) const;
  void SetSamplerInitialCons(const CTavikAutoSamplerInitialCons& source);
  void GetUVDetector(CVelMarisUVDetectorMethod& target) const;
  void SetUVDetector(const CVelMarisUVDetectorMethod& source);
  void GetSamplerMethodConfig(CTavikAutoSamplerMethodConfig& target) const;
  void SetSamplerMethodConfig(const CTavikAutoSamplerMethodConfig& source);

 private:
  // The six components with their stored names, in member order: the one
  // list from which copying, comparison, Fields and the load backup follow
  // (velmaris_method.cc). Construction and destruction follow the member
  // declarations below, in the same order.
  struct Components;
  // The six components as they were before a load, to put back when it
  // fails.
  struct Backup;

  int ArchiveDiskFile(const std::string& path, unsigned open_flags, Mode mode);
  // Archives through a file that `open` opens (nonzero when open).
  int ArchiveOpened(const std::function<int(SecureFile&)>& open, Mode mode);

  CVelMarisInitialConditions m_InitialCons;
  CVelMarisGradient m_Gradient;
  CVelMarisInitialEvents m_InitialEvents;
  CTavikAutoSamplerInitialCons m_SamplerInitialCons;
  CVelMarisUVDetectorMethod m_UVDetector;
  CTavikAutoSamplerMethodConfig m_SamplerMethodConfig;
};

#endif  // VELMARIS_METHOD_VELMARIS_METHOD_H_
