#include "host/persistence/persistent_object.h"

#include <memory>
#include <vector>

#include "host/persistence/archive_run.h"
#include "host/persistence/secure_archive.h"
#include "host/persistence/secure_file.h"

namespace {

PersistError Misuse(const char* message) {
  return PersistError(PersistError::Kind::kInternal, std::string(), 0,
                      message);
}

}  // namespace

struct PersistentObject::State {
  PersistError m_LastError;
  velmaris::PersistErrorHandler m_ErrorHandler = nullptr;
  velmaris::ArchiveRun* m_Run =
      nullptr;                     // not owned; set while a run is under way
  std::size_t m_SaveSizeHint = 0;  // bytes of the last file save
};

static_assert(alignof(velmaris::ArchiveRun) > 1,
              "a run's address leaves the tag bit free");

PersistentObject::PersistentObject() = default;

// The framework's state belongs to the object, not to its value.
PersistentObject::PersistentObject(const PersistentObject&) {}

PersistentObject& PersistentObject::operator=(const PersistentObject&) {
  return *this;
}

PersistentObject::~PersistentObject() { delete OwnState(); }

PersistentObject::State* PersistentObject::OwnState() const {
  if ((m_Slot & kRunTag) != 0) return nullptr;
  return reinterpret_cast<State*>(m_Slot);
}

PersistentObject::State& PersistentObject::MakeState() {
  static_assert(alignof(State) > 1, "a state's address leaves the tag bit free");
  if (State* state = OwnState()) return *state;
  auto state = std::make_unique<State>();
  // An object taking part in a run keeps it.
  state->m_Run = CurrentRun();
  m_Slot = reinterpret_cast<std::uintptr_t>(state.release());
  return *OwnState();
}

PersistError& PersistentObject::ErrorToSet() { return MakeState().m_LastError; }

void PersistentObject::SetLastError(const PersistError& error) {
  if (!error.IsSet() && OwnState() == nullptr) return;
  ErrorToSet() = error;
}

velmaris::ArchiveRun* PersistentObject::StateRun() const {
  return OwnState()->m_Run;
}

void PersistentObject::SetStateRun(velmaris::ArchiveRun* run) {
  OwnState()->m_Run = run;
}

velmaris::PersistErrorHandler PersistentObject::StateHandler() const {
  return OwnState()->m_ErrorHandler;
}

void PersistentObject::FillFields(PersistentFieldList& fields) {
  if (State* state = OwnState()) {
    Fields(fields, state->m_ErrorHandler);
    return;
  }
  velmaris::PersistErrorHandler handler = nullptr;
  Fields(fields, handler);
  if (handler != nullptr) MakeState().m_ErrorHandler = handler;
}

const PersistError& PersistentObject::LastError() const {
  static const PersistError kNoError;
  const State* state = OwnState();
  return state != nullptr ? state->m_LastError : kNoError;
}

void PersistentObject::Fields(
    PersistentFieldList& fields,
    EHResult (*& /*handler*/)(PersistError&, PersistentObject*)) {
  fields.clear();
}

void PersistentObject::SetErrorHandler(
    EHResult (*&handler)(PersistError&, PersistentObject*)) {
  if (handler == nullptr && OwnState() == nullptr) return;
  MakeState().m_ErrorHandler = handler;
}

void PersistentObject::Overlay(std::string /*overlay*/) {}

int PersistentObject::Archive(SecureFile* file, Mode mode) {
  if (CurrentRun() != nullptr) {
    // Called from inside a run (a routine archiving its owner again): leave
    // the run's record alone and refuse.
    return 0;
  }
  if (State* state = OwnState()) state->m_LastError.Clear();
  if (file == nullptr || !file->IsOpen()) {
    ErrorToSet() = Misuse("archive run without an open file");
    return 0;
  }
  if (mode == kModeSave) {
    if (!file->IsWriting()) {
      ErrorToSet() = Misuse("file opened for reading cannot be saved to");
      return 0;
    }
    // Room for the file header first, so that the run's bytes become the
    // file's without a copy; offsets in errors count from the file's start.
    std::vector<unsigned char> bytes;
    // The size of the last save (or load) is the best guess for this one:
    // a large table is then written without growing the buffer step by
    // step, and a sixteenth more holds an edit's added rows without
    // doubling the buffer beside its old copy. The root of a file save
    // keeps its state for that.
    State& state = MakeState();
    bytes.reserve(state.m_SaveSizeHint + state.m_SaveSizeHint / 16 + 64);
    bytes.resize(SecureFile::kBodyOffset);
    velmaris::ArchiveRun run(&bytes, 0, file);
    if (!run.Run(*this)) {
      ErrorToSet() = run.Error();
      return 0;
    }
    state.m_SaveSizeHint = bytes.size();
    if (file->CommitInPlace(bytes) != 1) {
      ErrorToSet() = file->LastError();
      return 0;
    }
    return 1;
  }
  if (mode != kModeLoad) {
    ErrorToSet() = Misuse("unknown archive mode");
    return 0;
  }
  if (file->IsWriting()) {
    ErrorToSet() = Misuse("file opened for writing cannot be loaded from");
    return 0;
  }
  const std::size_t body_size = file->BodySize();
  velmaris::ArchiveRun run(file->BodyData(), body_size, 0,
                           SecureFile::kBodyOffset, file);
  run.RequireWholeInput();
  if (!run.Run(*this)) {
    ErrorToSet() = run.Error();
    return 0;
  }
  if (run.Position() != body_size) {
    ErrorToSet() = PersistError(
        PersistError::Kind::kBadLength, std::string(),
        SecureFile::kBodyOffset + run.Position(),
        "bytes after the stored object");
    return 0;
  }
  // A loaded method is most often saved again (an edit): its next save
  // then reserves its buffer once instead of doubling it up to the size.
  MakeState().m_SaveSizeHint = SecureFile::kBodyOffset + body_size;
  return 1;
}

int PersistentObject::Archive(SecureArchive& archive) {
  if (CurrentRun() != nullptr) return 0;
  if (State* state = OwnState()) state->m_LastError.Clear();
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
    velmaris::ArchiveRun run(&buffer, 0, nullptr);
    if (!run.Run(*this)) {
      ErrorToSet() = run.Error();
      return 0;
    }
    restore.m_Keep = true;
    return 1;
  }
  if (archive.Position() > buffer.size()) {
    ErrorToSet() = PersistError(PersistError::Kind::kTruncated, std::string(),
                               archive.Position(),
                               "read position past the end of the buffer");
    return 0;
  }
  velmaris::ArchiveRun run(buffer.data(), buffer.size(), archive.Position(), 0,
                           nullptr);
  if (!run.Run(*this)) {
    ErrorToSet() = run.Error();
    return 0;
  }
  archive.SetPosition(run.Position());
  return 1;
}

int PersistentObject::SimpleArchive(void* address, int count) {
  velmaris::ArchiveRun* run = CurrentRun();
  if (run == nullptr) {
    ErrorToSet() = Misuse("raw bytes archived outside an archive run");
    return 0;
  }
  return run->Simple(address, count);
}

int PersistentObject::ArchiveArchive(PersistentObject* object) {
  velmaris::ArchiveRun* run = CurrentRun();
  if (run == nullptr) {
    ErrorToSet() = Misuse("object archived outside an archive run");
    return 0;
  }
  return run->Nested(object);
}

int PersistentObject::ValidateItemCount(int count, int min_item_bytes) {
  velmaris::ArchiveRun* run = CurrentRun();
  if (run == nullptr) {
    ErrorToSet() = Misuse("count checked outside an archive run");
    return 0;
  }
  return run->ValidateCount(count, min_item_bytes);
}
