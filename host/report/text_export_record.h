// An ExportRecord that keeps the record's bytes exactly as written.
// Each WriteFormatString appends the formatted text and a line feed;
// WriteText appends its text unchanged (a null text appends nothing).
// Not thread-safe: one record serves one export on one thread.
#ifndef VELMARIS_HOST_TEXT_EXPORT_RECORD_H_
#define VELMARIS_HOST_TEXT_EXPORT_RECORD_H_

#include <string>

#include "host/runtime/export.h"
#include "host/report/export_record.h"

namespace velmaris {

class VELMARIS_HOST_API TextExportRecord : public ExportRecord {
 public:
  TextExportRecord();
  ~TextExportRecord() override;

  void WriteFormatString(std::string format, int value) override;
  void WriteFormatString(std::string format, float value) override;
  void WriteText(const char* text) override;

  const std::string& Text() const { return m_Text; }

 private:
  std::string m_Text;
};

}  // namespace velmaris

#endif  // VELMARIS_HOST_TEXT_EXPORT_RECORD_H_
