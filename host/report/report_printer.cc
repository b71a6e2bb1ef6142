/*
 * Holds the single out-of-line destructor that every derived printer calls.
 */
#include "host/report/report_printer.h"

ReportPrinter::~ReportPrinter() = default;
