// The timetable's text-table reader over any bytes. A table that is
// refused says why and keeps no row; a table that is read adds to a
// timetable that, written in either separator (events too) and read back,
// gives the same entries, and writes again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pump/gradient_table.h"
#include "pump/gradient_table_reader.h"
#include "pump/gradient_table_writer.h"

using velmaris::CVelMarisGradientTableReader;
using velmaris::CVelMarisGradientTableWriter;

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CVelMarisGradientTableReader::Options options;
  // One bit of the input picks the filling of empty cells.
  options.m_FillEmpty = size > 0 && (data[size - 1] & 1) != 0;
  CVelMarisGradientTableReader reader;
  if (!reader.Read(text, options)) {
    if (reader.Error().empty() || !reader.Rows().empty() ||
        !reader.Report().empty()) {
      std::abort();
    }
    return 0;
  }
  reader.Report();
  CVelMarisGradientTable table;
  reader.AddTo(table, true);
  for (auto separator : {CVelMarisGradientTableWriter::Separator::kTab,
                         CVelMarisGradientTableWriter::Separator::kComma}) {
    const std::string written =
        CVelMarisGradientTableWriter::Write(table, separator, true);
    CVelMarisGradientTableReader again;
    if (!again.Read(written, CVelMarisGradientTableReader::Options())) {
      std::abort();
    }
    CVelMarisGradientTable read_back;
    again.AddTo(read_back, true);
    if (!(read_back == table)) std::abort();
    if (CVelMarisGradientTableWriter::Write(read_back, separator, true) != written) {
      std::abort();
    }
  }
  return 0;
}
