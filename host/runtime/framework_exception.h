// The framework's exception family. The disk-file operations of a method
// catch exactly FrameworkException and what derives from it; anything else
// passes to the caller. The exceptions are plain values, safe to copy and to
// read from any thread.
#ifndef VELMARIS_HOST_FRAMEWORK_EXCEPTION_H_
#define VELMARIS_HOST_FRAMEWORK_EXCEPTION_H_

#include <exception>
#include <string>

#include "host/runtime/export.h"
#include "host/persistence/persist_error.h"

namespace velmaris {

class VELMARIS_HOST_API FrameworkException : public std::exception {
 public:
  explicit FrameworkException(std::string message);
  ~FrameworkException() override;
  const char* what() const noexcept override;

 private:
  std::string m_Message;
};

// A file could not be opened, read or written. Also the "exception record"
// type that SecureFile::Open accepts.
class VELMARIS_HOST_API FileException : public FrameworkException {
 public:
  explicit FileException(std::string message);
  FileException(std::string message, PersistError error);
  ~FileException() override;
  const PersistError& Error() const { return m_Error; }

 private:
  PersistError m_Error;
};

// The stored form could not be read or written.
class VELMARIS_HOST_API ArchiveException : public FrameworkException {
 public:
  explicit ArchiveException(std::string message);
  ArchiveException(std::string message, PersistError error);
  ~ArchiveException() override;
  const PersistError& Error() const { return m_Error; }

 private:
  PersistError m_Error;
};

}  // namespace velmaris

#endif  // VELMARIS_HOST_FRAMEWORK_EXCEPTION_H_
