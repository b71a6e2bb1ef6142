/*
 * Gives the abstract record's destructor one out-of-line definition for derived records.
 */
#include "host/report/export_record.h"

ExportRecord::~ExportRecord() = default;
