// lcmethod transfer and lcmethod summary: a method moved to another column
// (written as a new file, the original never touched) and what a run and a
// sequence of runs consume, both from the transfer library
// (transfer/method_transfer.h, transfer/run_summary.h).
#ifndef LCMETHOD_TRANSFER_COMMAND_H_
#define LCMETHOD_TRANSFER_COMMAND_H_

#include <string>

#include "tools/lcmethod/commands.h"

// The arguments of `transfer` as given; numbers are read by the command.
struct TransferOptions {
  std::string m_File;
  std::string m_From;
  std::string m_To;
  std::string m_DwellFrom;  // empty: not given
  std::string m_DwellTo;
  std::string m_Flow;
  std::string m_PlatesFrom;
  std::string m_PlatesTo;
  std::string m_Output;
  bool m_Json = false;
  bool m_Force = false;  // replace an existing OUT (never FILE)
};

// Exit 0 when the new method is within the allowed adjustments, 1 when it
// is written but is not; 2 for a bad argument, 3 for a method that cannot be
// scaled or a result that cannot be stored (nothing written).
int CommandTransfer(const GlobalOptions& options, const TransferOptions& transfer);

struct SummaryOptions {
  std::string m_File;
  std::string m_Injections;  // empty: 1
  std::string m_Column;
  std::string m_Dwell;
  std::string m_VoidFraction;
  std::string m_Equilibration;
  bool m_Json = false;
};

int CommandSummary(const GlobalOptions& options, const SummaryOptions& summary);

#endif  // LCMETHOD_TRANSFER_COMMAND_H_
