#include "host/persistence/persistent_object.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "host/persistence/archive_run.h"
#include "host/persistence/class_layout.h"
#include "host/persistence/secure_archive.h"
#include "host/persistence/secure_file.h"

namespace {

PersistError Misuse(const char* message) {
  return PersistError(PersistError::Kind::kInternal, std::string(), 0,
                      message);
}

// A file save's chunks go to the file's temporary as they are made.
class FileSink final : public velmaris::ArchiveSink {
 public:
  explicit FileSink(SecureFile& file) : m_File(file) {}

  bool Put(unsigned char* data, std::size_t n, PersistError* error) override {
    if (m_File.WritePiece(data, n) == 1) return true;
    *error = m_File.LastError();
    return false;
  }

 private:
  SecureFile& m_File;
};

// The bytes of one chunk of a file save: large enough that the per-call
// costs vanish, small enough to stay in a core's cache between its
// encoding, its checksum and its write.
constexpr std::size_t kSaveChunkBytes = std::size_t{256} << 10;
// The measuring run's bytes go nowhere; a small buffer that they overwrite
// again and again stays in the nearest cache.
constexpr std::size_t kMeasureChunkBytes = 16384;

// What a method file made in memory has room for before its first run:
// a typical method's few kilobytes, at once.
constexpr std::size_t kImageRoomBytes = 16384;

// Ends a run that fills its buffer: the run into memory that is made for
// typical methods gives way to a measured one.
class StopWhenFull final : public velmaris::ArchiveSink {
 public:
  bool Put(unsigned char*, std::size_t, PersistError* error) override {
    m_Full = true;
    *error = PersistError(PersistError::Kind::kInternal, std::string(), 0,
                          "the buffer is full");
    return false;
  }
  bool m_Full = false;
};

// The run that only measures a save: every nested payload's length into
// `sizes` and the end of the whole file (its header counted) into `end`.
bool Measure(PersistentObject& root, SecureFile* file,
             std::vector<std::uint32_t>* sizes, std::size_t* end,
             PersistError* error) {
  std::vector<unsigned char> scratch(SecureFile::kBodyOffset);
  velmaris::ArchiveRun measure(&scratch, 0, file);
  measure.StreamTo(nullptr, kMeasureChunkBytes);
  measure.RecordSizes(sizes);
  if (!measure.Run(root)) {
    *error = measure.Error();
    return false;
  }
  *end = measure.End();
  return true;
}

// Puts a buffer back to the size it had when a save into it began, unless
// the save succeeded: a failed save, or one that a routine's exception
// ended, leaves the bytes that were there.
struct SizeGuard {
  std::vector<unsigned char>& m_Buffer;
  const std::size_t m_Start;
  bool m_Keep = false;
  ~SizeGuard() {
    if (!m_Keep) m_Buffer.resize(m_Start);
  }
};

// Saves `root` into `file` in chunks and commits it, so that no buffer of
// the whole file is ever made: a first run only measures (every nested
// payload's length, the body's size), a second writes each length before
// its payload and sends each full chunk to the file while it is still in
// the cache; the last carries the checksum. Fields and routines run twice
// and must describe the same bytes both times: a payload that comes out
// at another length than measured fails the save before the target is
// touched. Offsets in errors count from the file's start.
bool SaveToFile(PersistentObject& root, SecureFile& file, PersistError* error) {
  std::vector<std::uint32_t> sizes;
  std::size_t end = 0;
  if (!Measure(root, &file, &sizes, &end, error)) return false;
  if (file.BeginPieces(end - SecureFile::kBodyOffset) != 1) {
    *error = file.LastError();
    return false;
  }
  std::vector<unsigned char> chunk;
  // Room for the checksum too, so that a method of one chunk is one write.
  chunk.reserve(std::min(end, kSaveChunkBytes) + 4);
  chunk.resize(SecureFile::kBodyOffset);
  FileSink sink(file);
  velmaris::ArchiveRun run(&chunk, 0, &file);
  run.StreamTo(&sink, kSaveChunkBytes);
  run.UseSizes(&sizes);
  if (!run.Run(root)) {
    *error = run.Error();
    return false;
  }
  if (file.CommitPieces(chunk) != 1) {
    *error = file.LastError();
    return false;
  }
  return true;
}

// The classes declared to have a fixed layout, each with what runs have
// learnt of its layout. Looked up once per class and thread until a
// declaration is made or ends, so a lock and a short list do.
struct FixedLayouts {
  struct Entry {
    const std::type_info* m_Type;
    std::unique_ptr<velmaris::LayoutSlot> m_Slot;
  };
  std::mutex m_Mutex;
  std::vector<Entry> m_Entries;
  // Starts at 1: a thread's tables start at 0, "never looked".
  std::atomic<std::uint64_t> m_Generation{1};
};

FixedLayouts& Declared() {
  static FixedLayouts layouts;
  return layouts;
}

}  // namespace

PersistentObject::FixedLayout::FixedLayout(const std::type_info& type)
    : m_Type(&type) {
  FixedLayouts& layouts = Declared();
  std::lock_guard<std::mutex> lock(layouts.m_Mutex);
  layouts.m_Entries.push_back(
      {m_Type, std::make_unique<velmaris::LayoutSlot>()});
  layouts.m_Generation.fetch_add(1, std::memory_order_acq_rel);
}

PersistentObject::FixedLayout::~FixedLayout() {
  FixedLayouts& layouts = Declared();
  std::lock_guard<std::mutex> lock(layouts.m_Mutex);
  auto it = std::find_if(
      layouts.m_Entries.begin(), layouts.m_Entries.end(),
      [&](const FixedLayouts::Entry& entry) { return entry.m_Type == m_Type; });
  if (it != layouts.m_Entries.end()) layouts.m_Entries.erase(it);
  layouts.m_Generation.fetch_add(1, std::memory_order_acq_rel);
}

velmaris::LayoutSlot* PersistentObject::DeclaredLayout(
    const std::type_info& type) {
  FixedLayouts& layouts = Declared();
  std::lock_guard<std::mutex> lock(layouts.m_Mutex);
  // By value, not by address: a type's record may exist once per library.
  for (const FixedLayouts::Entry& entry : layouts.m_Entries) {
    if (*entry.m_Type == type) return entry.m_Slot.get();
  }
  return nullptr;
}

std::uint64_t PersistentObject::LayoutGeneration() {
  return Declared().m_Generation.load(std::memory_order_acquire);
}

struct PersistentObject::State {
  PersistError m_LastError;
  velmaris::PersistErrorHandler m_ErrorHandler = nullptr;
  velmaris::ArchiveRun* m_Run =
      nullptr;  // not owned; set while a run is under way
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
    PersistError error;
    if (!SaveToFile(*this, *file, &error)) {
      ErrorToSet() = std::move(error);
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
  return 1;
}

int PersistentObject::Archive(SecureArchive& archive) {
  if (CurrentRun() != nullptr) return 0;
  if (State* state = OwnState()) state->m_LastError.Clear();
  std::vector<unsigned char>& buffer = archive.Buffer();
  if (archive.IsStoring()) {
    SizeGuard restore{buffer, buffer.size()};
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

int PersistentObject::ArchiveImage(std::vector<unsigned char>& file_bytes,
                                   const char* name) {
  if (CurrentRun() != nullptr) return 0;
  if (State* state = OwnState()) state->m_LastError.Clear();
  // An empty buffer is written in place, so that a caller who clears it
  // keeps its room from one save to the next; one that holds bytes keeps
  // them until the new ones are whole.
  std::vector<unsigned char> fresh;
  std::vector<unsigned char>& bytes = file_bytes.empty() ? file_bytes : fresh;
  SizeGuard restore{bytes, 0};
  auto failed = [this](PersistError error) {
    ErrorToSet() = std::move(error);
    return 0;
  };

  // A typical method (a few kilobytes) is made in one run into the room
  // the buffer has, every length patched in after its payload. A run that
  // outgrows that room stops there, and the method is measured first (the
  // run a disk save makes, which copies nothing of a kept layout), so that
  // a large one is written once into a buffer of its size rather than
  // moved every time the buffer doubles.
  const std::size_t room = std::max(bytes.capacity(), kImageRoomBytes);
  bytes.reserve(room);
  bytes.resize(SecureFile::kBodyOffset);
  StopWhenFull full;
  {
    velmaris::ArchiveRun run(&bytes, 0, nullptr);
    run.StreamTo(&full, room);
    if (!run.Run(*this) && !full.m_Full) return failed(run.Error());
  }
  if (full.m_Full) {
    std::vector<std::uint32_t> sizes;
    std::size_t end = 0;
    PersistError error;
    if (!Measure(*this, nullptr, &sizes, &end, &error)) return failed(std::move(error));
    bytes.clear();
    bytes.reserve(end + 4);
    bytes.resize(SecureFile::kBodyOffset);
    velmaris::ArchiveRun run(&bytes, 0, nullptr);
    run.UseSizes(&sizes);
    if (!run.Run(*this)) return failed(run.Error());
  }
  PersistError error;
  if (!SecureFile::SealImage(bytes, name, &error)) return failed(std::move(error));
  restore.m_Keep = true;
  if (&bytes != &file_bytes) file_bytes.swap(fresh);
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
