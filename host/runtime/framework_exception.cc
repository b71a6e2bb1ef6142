/*
 * Keeps the message text in the base class, where what() reads it, and a PersistError beside it in
 * the file and archive kinds. Constructors given only a message leave that error
 * default-constructed.
 */
#include "host/runtime/framework_exception.h"

#include <utility>

namespace velmaris {

FrameworkException::FrameworkException(std::string message)
    : m_Message(std::move(message)) {}

FrameworkException::~FrameworkException() = default;

const char* FrameworkException::what() const noexcept {
  // The pointer refers to this object's own string, valid only while the exception lives
  // unchanged.
  return m_Message.c_str();
}

FileException::FileException(std::string message)
    : FrameworkException(std::move(message)) {}

FileException::FileException(std::string message, PersistError error)
    : FrameworkException(std::move(message)), m_Error(std::move(error)) {}

FileException::~FileException() = default;

ArchiveException::ArchiveException(std::string message)
    : FrameworkException(std::move(message)) {}

ArchiveException::ArchiveException(std::string message, PersistError error)
    : FrameworkException(std::move(message)), m_Error(std::move(error)) {}

ArchiveException::~ArchiveException() = default;

}  // namespace velmaris
