#include "host/persistence/archive_run.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <typeinfo>
#include <utility>

#include "host/persistence/class_layout.h"
#include "host/persistence/coding.h"
#include "host/persistence/persistent_field.h"
#include "host/persistence/persistent_object.h"
#include "host/report/format.h"

namespace velmaris {

namespace {

using Kind = PersistError::Kind;

// u16 name length + i32 type code + u32 payload length.
constexpr std::size_t kFieldHeaderBytes = 10;

std::string SignedDecimal(std::int64_t value) {
  if (value >= 0) return FormatDecimal(static_cast<std::uint64_t>(value));
  return "-" + FormatDecimal(0u - static_cast<std::uint64_t>(value));
}

// Field names are short: compare them in place rather than through a
// library call per name.
inline bool SameBytes(const unsigned char* a, const char* b, std::size_t n) {
  while (n >= 8) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) return false;
    a += 8;
    b += 8;
    n -= 8;
  }
  while (n > 0) {
    if (*a != static_cast<unsigned char>(*b)) return false;
    ++a;
    ++b;
    --n;
  }
  return true;
}

std::string Bytes(std::uint64_t wanted, std::uint64_t remaining) {
  return "needs " + FormatDecimal(wanted) + " bytes, " +
         FormatDecimal(remaining) + " remain";
}

class Counter {
 public:
  explicit Counter(int& value) : m_Value(value) { ++m_Value; }
  Counter(const Counter&) = delete;
  Counter& operator=(const Counter&) = delete;
  ~Counter() { --m_Value; }

 private:
  int& m_Value;
};

}  // namespace

// Clears an object's run when its part of the run ends, also when a Fields
// override throws.
class ArchiveRun::RunSlot {
 public:
  RunSlot(PersistentObject& object, ArchiveRun* run) : m_Object(object) {
    Attach(m_Object, run);
  }
  RunSlot(const RunSlot&) = delete;
  RunSlot& operator=(const RunSlot&) = delete;
  ~RunSlot() { Attach(m_Object, nullptr); }

 private:
  PersistentObject& m_Object;
};

void ArchiveRun::Attach(PersistentObject& object, ArchiveRun* run) {
  object.SetRun(run);
}

// A class's table at one depth, and the class's layout as this thread last
// found it.
struct ArchiveRun::ClassTable {
  const void* m_Type = nullptr;  // the class's type_info, compared
  PersistentFieldList m_Fields;
  std::uint64_t m_Stamp = 0;  // the run that m_Layout was looked at for
  // The class's declaration as of m_Generation (0: not looked up yet), and
  // its confirmed layout when the run uses layouts.
  std::uint64_t m_Generation = 0;
  LayoutSlot* m_Slot = nullptr;
  const ClassLayout* m_Layout = nullptr;
};

class ArchiveRun::TableSet {
 public:
  ClassTable& For(const void* type, int depth) {
    std::vector<std::unique_ptr<ClassTable>>& level =
        m_Levels[static_cast<std::size_t>(depth)];
    for (const std::unique_ptr<ClassTable>& table : level) {
      if (table->m_Type == type) return *table;
    }
    // Each table has its own allocation: the ones outer levels are walking
    // stay where they are.
    level.push_back(std::make_unique<ClassTable>());
    level.back()->m_Type = type;
    return *level.back();
  }

 private:
  std::array<std::vector<std::unique_ptr<ClassTable>>, kMaxDepth> m_Levels;
};

// The sets of runs that have ended, for the next runs to take, in any
// thread: a few slots that a run empties or fills with one atomic step.
// Not thread_local: on some runtimes a thread's objects are freed before
// their destructors run when the thread ends. A set that finds no empty
// slot is freed; the ones left are freed at exit.
struct ArchiveRun::SparePool {
  static constexpr std::size_t kSlots = 8;
  std::array<std::atomic<TableSet*>, kSlots> m_Slots{};
  SparePool() = default;
  SparePool(const SparePool&) = delete;
  SparePool& operator=(const SparePool&) = delete;
  ~SparePool() {
    for (std::atomic<TableSet*>& slot : m_Slots) delete slot.exchange(nullptr);
  }
};

ArchiveRun::SparePool& ArchiveRun::Spares() {
  static SparePool pool;
  return pool;
}

ArchiveRun::~ArchiveRun() {
  if (m_Tables == nullptr) return;
  for (std::atomic<TableSet*>& slot : Spares().m_Slots) {
    TableSet* empty = nullptr;
    if (slot.load(std::memory_order_relaxed) == nullptr &&
        slot.compare_exchange_strong(empty, m_Tables.get(),
                                     std::memory_order_release,
                                     std::memory_order_relaxed)) {
      (void)m_Tables.release();
      return;
    }
  }
}

ArchiveRun::ClassTable& ArchiveRun::TableFor(const PersistentObject& object) {
  const void* type = &typeid(object);
  const std::size_t depth = static_cast<std::size_t>(m_Depth);
  if (m_HotType[depth] == type) return *m_HotTable[depth];
  if (m_Tables == nullptr) {
    for (std::atomic<TableSet*>& slot : Spares().m_Slots) {
      if (slot.load(std::memory_order_relaxed) == nullptr) continue;
      TableSet* spare = slot.exchange(nullptr, std::memory_order_acquire);
      if (spare != nullptr) {
        m_Tables.reset(spare);
        break;
      }
    }
    if (m_Tables == nullptr) m_Tables = std::make_unique<TableSet>();
  }
  ClassTable& table = m_Tables->For(type, m_Depth);
  m_HotType[depth] = type;
  m_HotTable[depth] = &table;
  return table;
}

namespace {

// Every run gets a stamp of its own, unique across threads: a layout is
// confirmed by a table from another object or from another run.
std::uint64_t NextStamp() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

inline std::uintptr_t AddressOf(const void* p) {
  return reinterpret_cast<std::uintptr_t>(p);
}

// What a layout's nested hole is archived as, and through what: the member
// object at its distance from the owner's address `base`, or the routine.
struct NestedHole {
  int m_Code;
  void* m_Address;
};

NestedHole NestedHoleOf(const ClassLayout::Piece& piece, std::uintptr_t base) {
  if (piece.m_Hole == ClassLayout::Hole::kObject) {
    return {kTypeObject,
            reinterpret_cast<void*>(base + static_cast<std::uintptr_t>(piece.m_Member))};
  }
  return {kTypeRoutine, reinterpret_cast<void*>(piece.m_Member)};
}

}  // namespace

// Once per class and run: the declaration is looked up again only when one
// was made or ended since this thread last looked.
void ArchiveRun::Refresh(ClassTable& table) {
  if (table.m_Stamp == m_Stamp) return;
  table.m_Stamp = m_Stamp;
  const std::uint64_t generation = PersistentObject::LayoutGeneration();
  if (table.m_Generation != generation) {
    table.m_Slot = PersistentObject::DeclaredLayout(
        *static_cast<const std::type_info*>(table.m_Type));
    table.m_Generation = generation;
  }
  table.m_Layout = m_UseTemplates && table.m_Slot != nullptr
                       ? table.m_Slot->Confirmed()
                       : nullptr;
}

PersistentFieldList& ArchiveRun::Prepare(ClassTable& table,
                                         PersistentObject& object) {
  object.FillFields(table.m_Fields);
  if (m_UseTemplates && table.m_Slot != nullptr && !table.m_Slot->Settled()) {
    // A declared class whose layout is not settled yet: this table builds
    // it, or confirms or refuses the one an earlier table built.
    table.m_Slot->Offer(table.m_Fields, AddressOf(&object), m_Stamp);
    table.m_Layout = table.m_Slot->Confirmed();
  }
  return table.m_Fields;
}

int ArchiveRun::SaveFromLayout(const ClassLayout& layout,
                               PersistentObject& object) {
  const std::uintptr_t base = AddressOf(&object);
  auto member = [base](std::intptr_t distance) {
    return reinterpret_cast<void*>(base + static_cast<std::uintptr_t>(distance));
  };
  if (layout.HasTexts()) {
    // A text the stored form cannot hold fails on the general road, with
    // its own message, before anything is appended.
    for (const ClassLayout::Piece& piece : layout.Pieces()) {
      if (piece.m_Hole == ClassLayout::Hole::kText &&
          static_cast<const std::string*>(member(piece.m_Member))->size() >
              std::numeric_limits<std::uint32_t>::max()) {
        return kLayoutRefused;
      }
    }
  }
  const unsigned char* bytes = layout.Template();
  const bool measuring = m_Streaming && m_Sink == nullptr;
  for (const ClassLayout::Piece& piece : layout.Pieces()) {
    const bool nested = piece.m_Hole == ClassLayout::Hole::kObject ||
                        piece.m_Hole == ClassLayout::Hole::kRoutine;
    const std::size_t length_at = End() + piece.m_Size - 4;
    std::uint32_t length = 0;
    if (nested && m_SizesIn != nullptr) {
      if (m_NextSize >= m_SizesIn->size()) {
        Push(&layout.Name(piece.m_Entry));
        Fail(Kind::kInternal, length_at,
             "more nested payloads than were measured");
        --m_Depth;
        return kLayoutFailed;
      }
      length = (*m_SizesIn)[m_NextSize++];
    }
    if (measuring) {
      // Nothing is kept of a run that only measures: its bytes are counted
      // as gone at once, so the piece, its values and its text are never
      // copied at all. What the buffer holds goes first, so that every
      // offset still in it is where the buffer says.
      if (m_OutSize > 0) Flush();
      m_Flushed += piece.m_Size;
      if (piece.m_Hole == ClassLayout::Hole::kText) {
        m_Flushed += static_cast<const std::string*>(member(piece.m_Member))->size();
      }
    } else {
      Append(bytes + piece.m_Begin, piece.m_Size);
      // Addressed after the append: a chunk may have left before it.
      unsigned char* out = m_Out->data() + m_OutSize - piece.m_Size;
      for (std::uint32_t i = 0; i < piece.m_Values; ++i) {
        const ClassLayout::Value& value = layout.ValueAt(piece.m_FirstValue + i);
        std::uint32_t bits;
        std::memcpy(&bits, member(value.m_Member), 4);
        EncodeFixed32(out + value.m_At, bits);
      }
      if (piece.m_Hole == ClassLayout::Hole::kText) {
        const std::string& text =
            *static_cast<const std::string*>(member(piece.m_Member));
        EncodeFixed32(out + piece.m_Size - 4,
                      static_cast<std::uint32_t>(text.size()));
        if (!text.empty()) Append(text.data(), text.size());
      } else if (nested) {
        EncodeFixed32(out + piece.m_Size - 4, length);
      }
    }
    if (nested) {
      Push(&layout.Name(piece.m_Entry));
      const NestedHole hole = NestedHoleOf(piece, base);
      const bool ok =
          SaveNested(object, hole.m_Code, hole.m_Address, length_at, length);
      --m_Depth;
      if (!ok) return kLayoutFailed;
    }
  }
  return m_Failed ? kLayoutFailed : kLayoutSaved;
}

bool ArchiveRun::LoadFromLayout(const ClassLayout& layout,
                                PersistentObject& object,
                                const std::size_t* hole_at) {
  const std::uintptr_t base = AddressOf(&object);
  auto member = [base](std::intptr_t distance) {
    return reinterpret_cast<void*>(base + static_cast<std::uintptr_t>(distance));
  };
  std::size_t at = m_Pos;
  std::size_t holes = 0;
  for (const ClassLayout::Piece& piece : layout.Pieces()) {
    const unsigned char* stored = m_Data + at;
    for (std::uint32_t i = 0; i < piece.m_Values; ++i) {
      const ClassLayout::Value& value = layout.ValueAt(piece.m_FirstValue + i);
      const std::uint32_t bits = DecodeFixed32(stored + value.m_At);
      std::memcpy(member(value.m_Member), &bits, 4);
    }
    if (piece.m_Hole == ClassLayout::Hole::kNone) continue;
    const std::size_t payload = hole_at[holes++];
    const std::uint32_t length = DecodeFixed32(stored + piece.m_Size - 4);
    if (piece.m_Hole == ClassLayout::Hole::kText) {
      static_cast<std::string*>(member(piece.m_Member))
          ->assign(reinterpret_cast<const char*>(m_Data + payload), length);
    } else {
      Push(&layout.Name(piece.m_Entry));
      const NestedHole hole = NestedHoleOf(piece, base);
      const bool ok =
          LoadNested(object, hole.m_Code, hole.m_Address, payload, length);
      --m_Depth;
      if (!ok) return false;
    }
    at = payload + length;
  }
  return true;
}

ArchiveRun::ArchiveRun(std::vector<unsigned char>* out,
                       std::uint64_t base_offset, SecureFile* file)
    : m_Mode(kModeSave),
      m_File(file),
      m_BaseOffset(base_offset),
      m_Out(out),
      m_OutSize(out->size()),
      m_Stamp(NextStamp()) {}

ArchiveRun::ArchiveRun(const unsigned char* data, std::size_t size,
                       std::size_t position, std::uint64_t base_offset,
                       SecureFile* file)
    : m_Mode(kModeLoad),
      m_File(file),
      m_BaseOffset(base_offset),
      m_Data(data),
      m_Pos(position),
      m_Limit(size),
      m_Stamp(NextStamp()) {}

std::uint64_t ArchiveRun::Offset(std::size_t position) const {
  return m_BaseOffset + position;
}

std::string ArchiveRun::FieldPath() const {
  std::string path;
  for (int i = 0; i < m_Depth; ++i) {
    if (i > 0) path += '/';
    path += *m_Path[static_cast<std::size_t>(i)];
    // Items of a routine carry their number: "Gradient Array[57]/Time".
    const int item = m_Item[static_cast<std::size_t>(i)];
    if (item >= 0)
      path += "[" + FormatDecimal(static_cast<std::uint64_t>(item)) + "]";
  }
  return path;
}

void ArchiveRun::Fail(Kind kind, std::size_t position, std::string message) {
  if (m_Failed) return;
  m_Failed = true;
  m_Error = PersistError(kind, FieldPath(), Offset(position),
                         std::move(message));
}

bool ArchiveRun::Recover(PersistentObject& owner, Kind kind,
                         std::size_t position, std::string message) {
  PersistError error(kind, FieldPath(), Offset(position), std::move(message));
  const PersistErrorHandler handler = owner.ErrorHandler();
  if (handler != nullptr && handler(error, &owner) == EHResult::kContinue) {
    return true;
  }
  if (!m_Failed) {
    m_Failed = true;
    m_Error = std::move(error);
  }
  return false;
}

bool ArchiveRun::Enter(PersistentObject& object) {
  if (object.CurrentRun() != nullptr) {
    Fail(Kind::kInternal, m_Mode == kModeSave ? End() : m_Pos,
         "object is already taking part in an archive run");
    return false;
  }
  if (m_Depth >= kMaxDepth) {
    Fail(Kind::kTooDeep, m_Mode == kModeSave ? End() : m_Pos,
         "objects nested deeper than " + FormatDecimal(kMaxDepth) + " levels");
    return false;
  }
  return true;
}

bool ArchiveRun::Run(PersistentObject& root) {
  if (m_Failed) return false;
  if (!Enter(root)) return false;
  if (m_Mode == kModeSave) {
    RunSlot slot(root, this);
    // A chunk that could not leave fails the run wherever it happened.
    return SaveObject(root) && !m_Failed;
  }
  RunSlot slot(root, this);
  return LoadObject(root);
}

void ArchiveRun::StreamTo(ArchiveSink* sink, std::size_t chunk) {
  m_Streaming = true;
  m_Sink = sink;
  m_Chunk = chunk;
}

void ArchiveRun::Flush() {
  // The chunk is full: its bytes leave and the buffer, still in the cache
  // and keeping its room, takes the next ones. A run that failed sends
  // nothing more.
  if (!m_Failed && m_Sink != nullptr) {
    PersistError error;
    if (!m_Sink->Put(m_Out->data(), m_OutSize, &error)) {
      m_Failed = true;
      m_Error = std::move(error);
    }
  }
  m_Flushed += m_OutSize;
  m_OutSize = 0;
  m_Out->clear();
}

bool ArchiveRun::SaveObject(PersistentObject& object) {
  ClassTable& table = TableFor(object);
  Refresh(table);
  if (table.m_Layout != nullptr) {
    const int saved = SaveFromLayout(*table.m_Layout, object);
    if (saved != kLayoutRefused) return saved == kLayoutSaved;
  }
  PersistentFieldList& fields = Prepare(table, object);
  if (fields.size() > std::numeric_limits<std::uint32_t>::max()) {
    Fail(Kind::kTooLarge, End(), "too many fields");
    return false;
  }
  unsigned char count[4];
  EncodeFixed32(count, static_cast<std::uint32_t>(fields.size()));
  Append(count, 4);
  for (const PersistentField& field : fields) {
    Push(&field.Name());
    bool ok = SaveField(object, field);
    --m_Depth;
    if (!ok) return false;
  }
  return true;
}

bool ArchiveRun::SaveField(PersistentObject& owner,
                           const PersistentField& field) {
  const std::string& name = field.Name();
  if (name.size() > std::numeric_limits<std::uint16_t>::max()) {
    Fail(Kind::kTooLarge, End(), "field name longer than 65535 bytes");
    return false;
  }
  if (field.Address() == nullptr) {
    Fail(Kind::kInternal, End(), "field has no address");
    return false;
  }
  // The header: u16 name length, name, i32 code, u32 length, and a
  // scalar's four bytes. A text's length goes with its header, which may
  // leave before the text; a nested payload's is known when it ends,
  // unless an earlier run measured it: then it is written now, and the
  // header may leave before the payload is made.
  const int code = field.TypeCode();
  const bool scalar = code == kTypeScalar4;
  const std::size_t length_at = End() + 2 + name.size() + 4;
  std::uint32_t length = 0;
  const std::string* text = nullptr;
  std::size_t announced = 0;
  const bool sized = m_SizesIn != nullptr;
  if (scalar) {
    length = 4;
  } else if (code == kTypeString) {
    text = static_cast<const std::string*>(field.Address());
    if (text->size() > std::numeric_limits<std::uint32_t>::max()) {
      Fail(Kind::kTooLarge, length_at, "text longer than 4 GiB");
      return false;
    }
    length = static_cast<std::uint32_t>(text->size());
  } else if (code != kTypeObject && code != kTypeRoutine) {
    Fail(Kind::kInternal, length_at - 4,
         "unknown type code " + SignedDecimal(code));
    return false;
  } else if (sized) {
    if (m_NextSize >= m_SizesIn->size()) {
      Fail(Kind::kInternal, length_at, "more nested payloads than were measured");
      return false;
    }
    announced = (*m_SizesIn)[m_NextSize++];
    length = static_cast<std::uint32_t>(announced);
  }
  // Put together here and appended in one step when the name is of
  // ordinary length.
  constexpr std::size_t kShortName = 112;
  unsigned char header[2 + kShortName + 12];
  const bool short_name = name.size() <= kShortName;
  EncodeFixed16(header, static_cast<std::uint16_t>(name.size()));
  unsigned char* frame = header + 2;
  if (short_name) {
    if (!name.empty()) std::memcpy(frame, name.data(), name.size());
    frame += name.size();
  }
  EncodeFixed32(frame, static_cast<std::uint32_t>(code));
  EncodeFixed32(frame + 4, length);
  if (scalar) {
    std::uint32_t value;
    std::memcpy(&value, field.Address(), 4);
    EncodeFixed32(frame + 8, value);
  }
  const std::size_t frame_bytes = scalar ? 12 : 8;
  if (short_name) {
    Append(header, 2 + name.size() + frame_bytes);
  } else {
    Append(header, 2);
    Append(name.data(), name.size());
    Append(frame, frame_bytes);
  }
  if (scalar) return true;
  if (text != nullptr) {
    Append(text->data(), text->size());
    return !m_Failed;
  }

  return SaveNested(owner, code, field.Address(), length_at, announced);
}

bool ArchiveRun::SaveNested(PersistentObject& owner, int code, void* address,
                            std::size_t length_at, std::size_t announced) {
  const bool sized = m_SizesIn != nullptr;
  std::size_t recorded_at = 0;
  if (m_SizesOut != nullptr) {
    recorded_at = m_SizesOut->size();
    m_SizesOut->push_back(0);
  }
  if (code == kTypeObject) {
    PersistentObject& nested = *static_cast<PersistentObject*>(address);
    if (!Enter(nested)) return false;
    RunSlot slot(nested, this);
    if (!SaveObject(nested)) return false;
  } else if (!CallRoutine(owner, address)) {
    return false;
  }
  const std::size_t payload = End() - length_at - 4;
  if (payload > std::numeric_limits<std::uint32_t>::max()) {
    Fail(Kind::kTooLarge, length_at, "payload longer than 4 GiB");
    return false;
  }
  if (m_SizesOut != nullptr) {
    (*m_SizesOut)[recorded_at] = static_cast<std::uint32_t>(payload);
  }
  if (sized) {
    if (payload != announced) {
      Fail(Kind::kInternal, length_at,
           "payload of " + FormatDecimal(payload) + " bytes, measured as " +
               FormatDecimal(announced) + " bytes before");
      return false;
    }
    return !m_Failed;
  }
  if (length_at < m_Flushed) {
    // Its header is gone: only a run that drops its bytes may get here.
    if (m_Sink != nullptr) {
      Fail(Kind::kInternal, length_at, "payload length sent before it was known");
      return false;
    }
    return !m_Failed;
  }
  // Nested writes may have moved the buffer: address it afresh.
  EncodeFixed32(m_Out->data() + (length_at - m_Flushed),
                static_cast<std::uint32_t>(payload));
  return !m_Failed;
}

bool ArchiveRun::CallRoutine(PersistentObject& owner, void* address) {
  ArchiveRoutine routine = AddressRoutine(address);
  Counter in_routine(m_RoutineDepth);
  // The routine's own result is not trusted: a routine may sum its calls'
  // results however it likes. The run itself records every failure.
  (void)routine(m_File, m_Mode, &owner);
  return !m_Failed;
}

bool ArchiveRun::LoadObject(PersistentObject& object) {
  ClassTable& table = TableFor(object);
  Refresh(table);
  // The root is never loaded through a layout (and so never past the
  // whole-input check).
  if (table.m_Layout != nullptr && m_Depth > 0) {
    std::size_t end = 0;
    std::array<std::size_t, ClassLayout::kMaxFields> hole_at;
    if (table.m_Layout->Matches(m_Data, m_Pos, m_Limit, &end,
                                hole_at.data())) {
      if (!LoadFromLayout(*table.m_Layout, object, hole_at.data())) {
        return false;
      }
      m_Pos = end;
      return true;
    }
  }
  const std::size_t start = m_Pos;
  if (m_Limit - m_Pos < 4) {
    Fail(Kind::kTruncated, start, "object header " + Bytes(4, m_Limit - m_Pos));
    return false;
  }
  const std::uint32_t count = DecodeFixed32(m_Data + m_Pos);
  const std::size_t first = m_Pos + 4;
  const std::size_t room = m_Limit - first;
  if (count > room / kFieldHeaderBytes) {
    Fail(Kind::kBadCount, start,
         FormatDecimal(count) + " fields " +
             Bytes(std::uint64_t{count} * kFieldHeaderBytes, room));
    return false;
  }

  // Check every stored field's frame before any member is touched, so that
  // a damaged frame anywhere in this object fails it as a whole.
  // The frames are a chain of dependent reads; remember where each stored
  // field starts (for objects of ordinary size) so that matching need not
  // walk the chain again.
  constexpr std::uint32_t kIndexed = 64;
  std::array<std::size_t, kIndexed> field_at;
  const bool indexed = count <= kIndexed;
  std::size_t p = first;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (indexed) field_at[i] = p;
    if (m_Limit - p < kFieldHeaderBytes) {
      Fail(Kind::kTruncated, p,
           "header of stored field " + FormatDecimal(i + 1) + " of " +
               FormatDecimal(count) + " " +
               Bytes(kFieldHeaderBytes, m_Limit - p));
      return false;
    }
    const std::size_t name_length = DecodeFixed16(m_Data + p);
    if (m_Limit - p - 2 < name_length + 8) {
      Fail(Kind::kTruncated, p,
           "name of stored field " + FormatDecimal(i + 1) + " of " +
               FormatDecimal(count) + " " +
               Bytes(name_length + 8, m_Limit - p - 2));
      return false;
    }
    const std::size_t length_at = p + 2 + name_length + 4;
    const std::uint32_t payload = DecodeFixed32(m_Data + length_at);
    const std::size_t payload_at = length_at + 4;
    if (payload > m_Limit - payload_at) {
      // The name is readable by now: say which field is damaged.
      const std::string name(reinterpret_cast<const char*>(m_Data + p + 2),
                             name_length);
      Push(&name);
      Fail(Kind::kTruncated, length_at,
           "field payload " + Bytes(payload, m_Limit - payload_at));
      --m_Depth;
      return false;
    }
    p = payload_at + payload;
  }
  const std::size_t end = p;
  if (m_WholeInput && m_Depth == 0 && end != m_Limit) {
    Fail(Kind::kBadLength, end,
         FormatDecimal(m_Limit - end) + " bytes after the stored object");
    return false;
  }

  PersistentFieldList& fields = Prepare(table, object);

  // Stored fields usually come in live order: try the one after the last
  // match first and scan the object only when it does not match.
  std::size_t cursor = first;
  std::uint32_t cursor_index = 0;
  for (const PersistentField& field : fields) {
    const std::string& name = field.Name();
    auto matches = [&](std::size_t at) {
      return DecodeFixed16(m_Data + at) == name.size() &&
             SameBytes(m_Data + at + 2, name.data(), name.size());
    };
    auto next = [&](std::size_t at) {
      const std::size_t n = DecodeFixed16(m_Data + at);
      return at + 2 + n + 8 + DecodeFixed32(m_Data + at + 2 + n + 4);
    };
    std::size_t found = 0;
    bool have = false;
    if (cursor_index < count && matches(cursor)) {
      found = cursor;
      have = true;
    } else {
      std::size_t at = first;
      for (std::uint32_t i = 0; i < count; ++i) {
        if (indexed) at = field_at[i];
        if (matches(at)) {
          found = at;
          have = true;
          cursor_index = i;
          break;
        }
        if (!indexed) at = next(at);
      }
    }
    if (!have) continue;
    ++cursor_index;
    if (indexed) {
      cursor = cursor_index < count ? field_at[cursor_index] : end;
    } else {
      cursor = next(found);
    }

    const std::size_t code_at = found + 2 + name.size();
    const int stored_code = static_cast<int>(DecodeFixed32(m_Data + code_at));
    const std::size_t length = DecodeFixed32(m_Data + code_at + 4);
    Push(&name);
    bool ok = true;
    if (stored_code != field.TypeCode()) {
      ok = Recover(object, Kind::kTypeMismatch, code_at,
                   "stored type code " + SignedDecimal(stored_code) +
                       ", expected " + SignedDecimal(field.TypeCode()));
    } else {
      ok = LoadField(object, field, stored_code, code_at + 8, length);
    }
    --m_Depth;
    if (!ok) return false;
  }
  m_Pos = end;
  return true;
}

bool ArchiveRun::LoadField(PersistentObject& owner,
                           const PersistentField& field, int stored_code,
                           std::size_t payload, std::size_t length) {
  if (field.Address() == nullptr) {
    Fail(Kind::kInternal, payload, "field has no address");
    return false;
  }
  switch (stored_code) {
    case kTypeScalar4: {
      if (length != 4) {
        return Recover(owner, Kind::kBadLength, payload - 4,
                       "scalar payload of " + FormatDecimal(length) + " bytes");
      }
      std::uint32_t value = DecodeFixed32(m_Data + payload);
      std::memcpy(field.Address(), &value, 4);
      return true;
    }
    case kTypeString:
      static_cast<std::string*>(field.Address())
          ->assign(reinterpret_cast<const char*>(m_Data + payload), length);
      return true;
    case kTypeObject:
    case kTypeRoutine:
      return LoadNested(owner, stored_code, field.Address(), payload, length);
    default:
      Fail(Kind::kInternal, payload - 8,
           "unknown type code " + SignedDecimal(stored_code));
      return false;
  }
}

bool ArchiveRun::LoadNested(PersistentObject& owner, int code, void* address,
                            std::size_t payload, std::size_t length) {
  const std::size_t saved_limit = m_Limit;
  m_Pos = payload;
  m_Limit = payload + length;
  if (code == kTypeObject) {
    PersistentObject& nested = *static_cast<PersistentObject*>(address);
    if (!Enter(nested)) return false;
    RunSlot slot(nested, this);
    if (!LoadObject(nested)) return false;
  } else if (!CallRoutine(owner, address)) {
    return false;
  }
  if (m_Pos != m_Limit) {
    Fail(Kind::kBadLength, m_Pos,
         FormatDecimal(m_Limit - m_Pos) + " stored bytes left unread");
    return false;
  }
  m_Limit = saved_limit;
  return true;
}

int ArchiveRun::Simple(void* address, int count) {
  if (m_Failed) return 0;
  const std::size_t here = m_Mode == kModeSave ? End() : m_Pos;
  if (m_RoutineDepth == 0) {
    Fail(Kind::kInternal, here, "raw bytes archived outside an archive routine");
    return 0;
  }
  if (count < 0 || (count > 0 && address == nullptr)) {
    Fail(Kind::kInternal, here, "bad raw byte count or address");
    return 0;
  }
  const std::size_t n = static_cast<std::size_t>(count);
  if (m_Mode == kModeSave) {
    // Raw bytes go out as they are in memory: a 4-byte item is written
    // little-endian like every other number of the form.
    if (n == 4) {
      std::uint32_t value;
      std::memcpy(&value, address, 4);
      unsigned char item[4];
      EncodeFixed32(item, value);
      Append(item, 4);
    } else {
      Append(address, n);
    }
    return 1;
  }
  if (n > m_Limit - m_Pos) {
    Fail(Kind::kTruncated, m_Pos, "raw item " + Bytes(n, m_Limit - m_Pos));
    return 0;
  }
  if (n == 4) {
    std::uint32_t value = DecodeFixed32(m_Data + m_Pos);
    std::memcpy(address, &value, 4);
  } else if (n > 0) {
    std::memcpy(address, m_Data + m_Pos, n);
  }
  m_LastItemAt = m_Pos;
  m_Pos += n;
  return 1;
}

int ArchiveRun::Nested(PersistentObject* object) {
  if (m_Failed) return 0;
  const std::size_t here = m_Mode == kModeSave ? End() : m_Pos;
  if (m_RoutineDepth == 0) {
    Fail(Kind::kInternal, here, "object archived outside an archive routine");
    return 0;
  }
  if (object == nullptr) {
    Fail(Kind::kInternal, here, "null object");
    return 0;
  }
  if (!Enter(*object)) return 0;
  // Number the routine's items, so that an error names the one at fault.
  if (m_Depth > 0) ++m_Item[static_cast<std::size_t>(m_Depth - 1)];
  RunSlot slot(*object, this);
  bool ok = m_Mode == kModeSave ? SaveObject(*object) : LoadObject(*object);
  return ok ? 1 : 0;
}

int ArchiveRun::ValidateCount(int count, int min_item_bytes) {
  if (m_Failed) return 0;
  // The count was the routine's last raw item: point at its stored bytes.
  const std::size_t here = m_Mode == kModeSave ? End() : m_LastItemAt;
  if (count < 0) {
    Fail(Kind::kBadCount, here, "negative count " + SignedDecimal(count));
    return 0;
  }
  if (m_Mode == kModeSave) return 1;
  if (m_RoutineDepth == 0) {
    Fail(Kind::kInternal, here, "count checked outside an archive routine");
    return 0;
  }
  const std::uint64_t each =
      min_item_bytes < 1 ? 1 : static_cast<std::uint64_t>(min_item_bytes);
  const std::uint64_t remaining = m_Limit - m_Pos;
  if (static_cast<std::uint64_t>(count) * each > remaining) {
    Fail(Kind::kBadCount, here,
         "count " + FormatDecimal(static_cast<std::uint64_t>(count)) + " " +
             Bytes(static_cast<std::uint64_t>(count) * each, remaining));
    return 0;
  }
  return 1;
}

}  // namespace velmaris
