#include "host/persistent_object.h"

#include <vector>

#include "host/archive_run.h"
#include "host/secure_archive.h"
#include "host/secure_file.h"

namespace {

PersistError Misuse(const char* message) {
  return PersistError(PersistError::Kind::kInternal, std::string(), 0,
                      message);
}

}  // namespace

PersistentObject::PersistentObject() = default;

// The framework's state belongs to the object, not to its value.
PersistentObject::PersistentObject(const PersistentObject&) {}

PersistentObject& PersistentObject::operator=(const PersistentObject&) {
  return *this;
}

PersistentObject::~PersistentObject() = default;

void PersistentObject::Fields(
    PersistentFieldList& fields,
    EHResult (*& /*handler*/)(PersistError&, PersistentObject*)) {
  fields.clear();
}

void PersistentObject::SetErrorHandler(
    EHResult (*&handler)(PersistError&, PersistentObject*)) {
  m_ErrorHandler = handler;
}

void PersistentObject::Overlay(std::string /*overlay*/) {}

int PersistentObject::Archive(SecureFile* file, Mode mode) {
  if (m_Run != nullptr) {
    // Called from inside a run (a routine archiving its owner again): leave
    // the run's record alone and refuse.
    return 0;
  }
  m_LastError.Clear();
  if (file == nullptr || !file->IsOpen()) {
    m_LastError = Misuse("archive run without an open file");
    return 0;
  }
  if (mode == kModeSave) {
    if (!file->IsWriting()) {
      m_LastError = Misuse("file opened for reading cannot be saved to");
      return 0;
    }
    // Room for the file header first, so that the run's bytes become the
    // file's without a copy; offsets in errors count from the file's start.
    std::vector<unsigned char> bytes;
    // The size of the last save is the best guess for this one: a large
    // table is then written without growing the buffer step by step.
    bytes.reserve(m_SaveSizeHint + 64);
    bytes.resize(SecureFile::kBodyOffset);
    ArchiveRun run(&bytes, 0, file);
    if (!run.Run(*this)) {
      m_LastError = run.Error();
      return 0;
    }
    m_SaveSizeHint = bytes.size();
    if (file->CommitInPlace(bytes) != 1) {
      m_LastError = file->LastError();
      return 0;
    }
    return 1;
  }
  if (mode != kModeLoad) {
    m_LastError = Misuse("unknown archive mode");
    return 0;
  }
  if (file->IsWriting()) {
    m_LastError = Misuse("file opened for writing cannot be loaded from");
    return 0;
  }
  const std::size_t body_size = file->BodySize();
  ArchiveRun run(file->BodyData(), body_size, 0, SecureFile::kBodyOffset, file);
  run.RequireWholeInput();
  if (!run.Run(*this)) {
    m_LastError = run.Error();
    return 0;
  }
  if (run.Position() != body_size) {
    m_LastError = PersistError(
        PersistError::Kind::kBadLength, std::string(),
        SecureFile::kBodyOffset + run.Position(),
        "bytes after the stored object");
    return 0;
  }
  return 1;
}

int PersistentObject::Archive(SecureArchive& archive) {
  if (m_Run != nullptr) return 0;
  m_LastError.Clear();
  std::vector<unsigned char>& buffer = archive.Buffer();
  if (archive.IsStoring()) {
    // A failed save, or one that a routine's exception ended, leaves the
    // caller's buffer as it was.
    struct Restore {
      std::vector<unsigned char>& m_Buffer;
      const std::size_t m_Start;
      bool m_Keep = false;
      ~Restore() {
        if (!m_Keep) m_Buffer.resize(m_Start);
      }
    } restore{buffer, buffer.size()};
    ArchiveRun run(&buffer, 0, nullptr);
    if (!run.Run(*this)) {
      m_LastError = run.Error();
      return 0;
    }
    restore.m_Keep = true;
    return 1;
  }
  if (archive.Position() > buffer.size()) {
    m_LastError = PersistError(PersistError::Kind::kTruncated, std::string(),
                               archive.Position(),
                               "read position past the end of the buffer");
    return 0;
  }
  ArchiveRun run(buffer.data(), buffer.size(), archive.Position(), 0, nullptr);
  if (!run.Run(*this)) {
    m_LastError = run.Error();
    return 0;
  }
  archive.SetPosition(run.Position());
  return 1;
}

int PersistentObject::SimpleArchive(void* address, int count) {
  if (m_Run == nullptr) {
    m_LastError = Misuse("raw bytes archived outside an archive run");
    return 0;
  }
  return m_Run->Simple(address, count);
}

int PersistentObject::ArchiveArchive(PersistentObject* object) {
  if (m_Run == nullptr) {
    m_LastError = Misuse("object archived outside an archive run");
    return 0;
  }
  return m_Run->Nested(object);
}

int PersistentObject::ValidateItemCount(int count, int min_item_bytes) {
  if (m_Run == nullptr) {
    m_LastError = Misuse("count checked outside an archive run");
    return 0;
  }
  return m_Run->ValidateCount(count, min_item_bytes);
}
