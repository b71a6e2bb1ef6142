/*
 * Turns an error value into one line of text for a person, adding the field path and the message
 * where they are present.
 */
#include "host/persistence/persist_error.h"

#include <utility>

#include "host/report/format.h"

namespace {

const char* KindText(PersistError::Kind kind) {
  // Without a default label a compiler can warn when a new kind lacks its text; a number outside
  // the enum reaches the fallback after the switch.
  switch (kind) {
    case PersistError::Kind::kNone: return "no error";
    case PersistError::Kind::kOpen: return "file error";
    case PersistError::Kind::kBadMagic: return "not a method file";
    case PersistError::Kind::kBadVersion: return "unsupported format version";
    case PersistError::Kind::kBadChecksum: return "bad checksum";
    case PersistError::Kind::kTruncated: return "truncated";
    case PersistError::Kind::kTypeMismatch: return "type mismatch";
    case PersistError::Kind::kBadCount: return "bad count";
    case PersistError::Kind::kBadLength: return "bad length";
    case PersistError::Kind::kTooLarge: return "too large";
    case PersistError::Kind::kInternal: return "internal error";
    case PersistError::Kind::kTooDeep: return "nested too deep";
    case PersistError::Kind::kExists: return "file exists";
  }
  return "unknown error";
}

}  // namespace

PersistError::PersistError(Kind kind, std::string field, std::uint64_t offset,
                           std::string message)
    : m_Kind(kind),
      m_Field(std::move(field)),
      m_Offset(offset),
      m_Message(std::move(message)) {}

std::string PersistError::ToString() const {
  std::string text = KindText(m_Kind);
  // Without an error the offset means nothing, so the text ends here.
  if (m_Kind == Kind::kNone) return text;
  // The offset is written even when it is 0: kOpen with no field and the message "denied" gives
  // "file error at byte 0: denied".
  text += " at byte ";
  text += velmaris::FormatDecimal(m_Offset);
  if (!m_Field.empty()) {
    text += " in ";
    text += m_Field;
  }
  if (!m_Message.empty()) {
    text += ": ";
    text += m_Message;
  }
  return text;
}
