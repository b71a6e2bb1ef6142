// A caller's byte buffer as the target or source of one archive run
// direction. Holds the object encoding of secure_file.h without the file's
// magic, version and checksum: the caller owns the envelope.
//
// Saving appends to the buffer; loading reads it from its start, and each
// further load continues where the previous one stopped. A failed save
// leaves the buffer as it was; a failed load leaves the read position where
// it was. The archive refers to the caller's buffer, which must outlive it;
// neither is safe to share between threads during a run.
#ifndef VELMARIS_HOST_SECURE_ARCHIVE_H_
#define VELMARIS_HOST_SECURE_ARCHIVE_H_

#include <cstddef>
#include <vector>

#include "host/runtime/export.h"
#include "host/persistence/persist_types.h"

class VELMARIS_HOST_API SecureArchive {
 public:
  SecureArchive(std::vector<unsigned char>& buffer, Mode mode);

  Mode GetMode() const { return m_Mode; }
  bool IsLoading() const { return m_Mode == kModeLoad; }
  bool IsStoring() const { return m_Mode == kModeSave; }

  std::vector<unsigned char>& Buffer() const { return *m_Buffer; }
  // Next byte a load reads.
  std::size_t Position() const { return m_Position; }
  void SetPosition(std::size_t position) { m_Position = position; }

 private:
  std::vector<unsigned char>* m_Buffer;
  Mode m_Mode;
  std::size_t m_Position = 0;
};

#endif  // VELMARIS_HOST_SECURE_ARCHIVE_H_
