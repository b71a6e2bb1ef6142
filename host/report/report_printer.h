// The human-readable report sink. A host derives its own printer; the
// system's print operations only call these operations and never keep, own
// or free a printer. Results are returned for hosts; no caller tests them.
// A print operation calls one printer from the caller's thread only; a
// printer need not be thread-safe.
#ifndef VELMARIS_HOST_REPORT_PRINTER_H_
#define VELMARIS_HOST_REPORT_PRINTER_H_

#include <string>

#include "host/runtime/export.h"

class VELMARIS_HOST_API ReportPrinter {
 public:
  virtual ~ReportPrinter();

  // A section title; the int is 0 at every call.
  virtual int PrintHeading(const std::string& title, int style) = 0;
  // A complete line (label, tab, value). Never treated as a format.
  virtual int PrintLine(const std::string& line) = 0;
  // A format with one placeholder (format.h) and its value.
  virtual int PrintLine(const std::string& format, int value) = 0;
  virtual int PrintLine(const std::string& format, float value) = 0;
  // `count` blank lines; the second int is 0 at every call.
  virtual void PrintBlankLine(int count, int style) = 0;
  // One table line, header or row, columns separated by tabs.
  virtual int PrintTableLine(const std::string& line) = 0;
};

#endif  // VELMARIS_HOST_REPORT_PRINTER_H_
