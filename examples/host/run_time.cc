// run_time IN OUT: loads a method, sets its run time, saves it, prints its report.
#include <iostream>
#include <memory>
#include "velmaris.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  auto line = std::make_shared<velmaris::MemoryRegistry>();
  for (const velmaris::RegistryEntry& e : velmaris::WholeLineDefaultEntries())
    line->Set(e.m_Key, e.m_Name, e.m_Value);
  velmaris::SetRegistryBackend(line);

  CVelMarisMethod method;
  if (!method.GetMethodFromDiskFile(argv[1])) return 1;
  CVelMarisInitialConditions conditions;
  method.GetInitialCons(conditions);
  conditions.m_RunTime = 12.5f;
  method.SetInitialCons(conditions);
  if (!method.PutMethodToDiskFile(argv[2])) return 1;
  velmaris::TextReportPrinter report(std::cout);
  method.Print(&report);
}
