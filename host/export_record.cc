/*
 * Defines the ExportRecord destructor out of line, with default behaviour.
 */
#include "host/export_record.h"

ExportRecord::~ExportRecord() = default;
