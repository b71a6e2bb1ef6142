// One method as Python holds it: the library's CVelMarisMethod, shared by
// the Python Method object and by every component and timetable object
// taken from it (each holds a std::shared_ptr to this state), so that a
// view keeps its method alive and can never dangle.
//
// Components are reached in place, through the method's own field table
// (the addresses its Fields gives), so that `m.detector.wavelength_1 = 280`
// changes the method itself. The library hands the timetable out only as a
// copy; this state keeps one working copy of it (the mirror) on which the
// table's own operations run, and writes it back into the method before
// anything reads the whole method (save, bytes, comparison, printing,
// copying). So editing a large timetable row by row costs what the table's
// operations cost, not a copy of the table per edit.
//
// Threads: every access holds Busy(). Python code runs one thread at a
// time under the GIL; file operations release the GIL while they run, and
// take Busy() only after releasing it (a thread holding Busy() never waits
// for the GIL), so another thread that reaches the same method meanwhile
// waits for the file operation instead of racing it. Busy() is recursive:
// making a Python object may run a finalizer that reaches the same method
// on the same thread. For the same reason the mirror, once made, lives as
// long as the state (a Write marks it stale, the next Table refills it),
// so that a reference to it never dangles.
#ifndef VELMARIS_PYTHON_METHOD_STATE_H_
#define VELMARIS_PYTHON_METHOD_STATE_H_

#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

#include "detector/uv_detector_method.h"
#include "method/method_file_edit.h"
#include "method/velmaris_method.h"
#include "pump/gradient_table.h"
#include "pump/initial_conditions.h"
#include "pump/initial_events.h"
#include "sampler/autosampler_initial_cons.h"
#include "sampler/autosampler_method_config.h"

namespace velmaris_python {

class MethodState {
 public:
  // A method with every default (reads the sampler type from the
  // configuration, as the library's constructor does).
  MethodState();
  explicit MethodState(const CVelMarisMethod& method);
  MethodState(const MethodState&) = delete;
  MethodState& operator=(const MethodState&) = delete;

  // The whole method, with the timetable written back. Read keeps the
  // mirror; Write marks it stale, for callers that may change the gradient
  // program (printing sorts it, a load or an assignment replaces it).
  CVelMarisMethod& Read();
  CVelMarisMethod& Write();
  // The timetable's working copy. `will_change`: the caller may change
  // its entries (reading by index may settle the rows' order, which never
  // changes what they are).
  CVelMarisGradientTable& Table(bool will_change);

  // The five components other than the gradient program, in place, by
  // class (Component<CVelMarisUVDetectorMethod>()). Found on first use: a
  // method made only to be loaded and saved whole never needs them.
  template <typename T>
  T& Component() {
    if (std::get<T*>(m_Components) == nullptr) FindComponents();
    return *std::get<T*>(m_Components);
  }

  std::recursive_mutex& Busy() { return m_Busy; }

  // The file this method was loaded from (or first saved to) as it was
  // then, so that a save back to it refuses a file changed since
  // (method/method_file_edit.h). Unknown for a method that came from
  // nothing on disk.
  const velmaris::MethodFileStamp& Stamp() const { return m_Stamp; }
  void SetStamp(const velmaris::MethodFileStamp& stamp) { m_Stamp = stamp; }

 private:
  void FindComponents();
  void Commit();

  std::recursive_mutex m_Busy;
  CVelMarisMethod m_Method;
  velmaris::MethodFileStamp m_Stamp;
  // Held in a final wrapper: the table's destructor is not virtual.
  struct Mirror final {
    explicit Mirror(CVelMarisGradientTable table) : m_Rows(std::move(table)) {}
    CVelMarisGradientTable m_Rows;
  };
  std::optional<Mirror> m_Table;
  bool m_TableChanged = false;
  bool m_TableStale = false;  // the method's table changed since the copy
  // Each found in the method's own field table.
  std::tuple<CVelMarisInitialConditions*, CVelMarisInitialEvents*,
             CTavikAutoSamplerInitialCons*, CVelMarisUVDetectorMethod*,
             CTavikAutoSamplerMethodConfig*>
      m_Components{};
};

using MethodStatePtr = std::shared_ptr<MethodState>;

// Holds Busy() of one or two states for the scope (the same state once).
// Waits without the GIL when another thread's file operation holds one.
class Access {
 public:
  explicit Access(MethodState& state);
  Access(MethodState& a, MethodState& b);
  Access(const Access&) = delete;
  Access& operator=(const Access&) = delete;
  ~Access();

 private:
  std::recursive_mutex* m_First;
  std::recursive_mutex* m_Second;
};

}  // namespace velmaris_python

#endif  // VELMARIS_PYTHON_METHOD_STATE_H_
