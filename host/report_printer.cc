/*
 * Defines the printer's destructor once, outside the class body.
 */
#include "host/report_printer.h"

ReportPrinter::~ReportPrinter() = default;
