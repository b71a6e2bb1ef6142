// The export-record sink. A host derives its own record; the system's print
// operations only call these operations.
//
// Each WriteFormatString call yields one line of the record (its formats
// hold no line end); WriteText adds nothing to its text. A print operation
// calls one record from the caller's thread only; a record need not be
// thread-safe.
#ifndef VELMARIS_HOST_EXPORT_RECORD_H_
#define VELMARIS_HOST_EXPORT_RECORD_H_

#include <string>

#include "host/runtime/export.h"

class VELMARIS_HOST_API ExportRecord {
 public:
  virtual ~ExportRecord();

  virtual void WriteFormatString(std::string format, int value) = 0;
  virtual void WriteFormatString(std::string format, float value) = 0;
  virtual void WriteText(const char* text) = 0;
};

#endif  // VELMARIS_HOST_EXPORT_RECORD_H_
