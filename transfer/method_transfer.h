// Moves a method to another column (and system) by the scaling rules of the
// pharmacopoeias' allowed adjustments, and says what it did in a
// TransferReport.
//
//   flow       F2 = F1 (dc2^2 dp1) / (dc1^2 dp2)      every flow the pump runs
//   time       t2 = t1 (F1/F2) (L2 dc2^2) / (L1 dc1^2) every row time, stop time
//   injection  V2 = V1 (L2 dc2^2) / (L1 dc1^2)
//
// With m_Flow, F2 is the new initial flow as given and every flow is scaled
// by F2 / F1 of the initial flow; times follow the same formula with that
// F2. With both dwell volumes, the original dwell scaled to the new column
// less the new system's dwell, over F2, is made up: a positive time is an
// isocratic hold at the start (a row at 0 holding what the pump delivers at
// the start, the other rows and the stop time later by the hold), a
// negative one an injection delay, which the method has no place for, so a
// note says it. Shares, events, wavelengths, the loading flow (its unit is
// not stored, so nothing says it is a flow through the column) and every
// other value are kept as they are.
//
// Everything is checked before anything is made: a bad argument, a value of
// the method that cannot be scaled (a NaN time, a flow of 0) or a result the
// stored form cannot hold throws TransferError, and `*out` is untouched.
#ifndef VELMARIS_TRANSFER_METHOD_TRANSFER_H_
#define VELMARIS_TRANSFER_METHOD_TRANSFER_H_

#include <optional>

#include "method/velmaris_method.h"
#include "transfer/column.h"
#include "transfer/transfer_report.h"

namespace velmaris {

struct TransferSettings {
  Column m_From;
  Column m_To;
  std::optional<double> m_DwellFrom;   // ml, the original system's dwell volume
  std::optional<double> m_DwellTo;     // ml, the new system's
  std::optional<double> m_Flow;        // ml/min, the new initial flow by hand
  std::optional<double> m_PlatesFrom;  // plate numbers, for a change of particle kind
  std::optional<double> m_PlatesTo;
};

// The relative tolerance within which a flow given by hand counts as the
// formula's (a typed value has a few digits): our choice, not the
// pharmacopoeia's.
constexpr double kTypedFlowTolerance = 0.005;
// The largest dwell volume taken (ml): a mixer and loop far beyond any
// line's, so a typing slip (in microlitres) is caught.
constexpr double kMaxDwellVolume = 100.0;

TransferReport TransferMethod(const CVelMarisMethod& method,
                              const TransferSettings& settings, CVelMarisMethod* out);

}  // namespace velmaris

#endif  // VELMARIS_TRANSFER_METHOD_TRANSFER_H_
