// Base of every persistent class.
//
// A derived class describes its stored members in Fields(); the framework
// walks that table, recursively through nested objects (-1) and archive
// routines (-2), to save or load the object in the form of secure_file.h.
// Loading matches stored fields by name, byte for byte, skips stored fields
// the class does not have and leaves members the stored form lacks at their
// current values. It descends only where the live table has a nested object
// or a routine, so stored bytes never nest deeper than the classes do (a
// class that nests itself through a routine stops at ArchiveRun::kMaxDepth).
// A failed load (a stored type code that differs from the live one, a length
// or count past its enclosing payload, an impossible count) leaves the
// members loaded before the fault changed; callers that need all or nothing
// load into a copy. Every object's frame is checked before any of its
// members is written.
//
// The virtual operations keep their slot order: Fields, SetErrorHandler,
// Overlay, Archive(SecureFile*, Mode). The destructor is deliberately not
// virtual (derived classes that need one declare it after these four); it is
// protected so that nobody deletes an object through this base. (Clang warns
// when a non-final derived class without a virtual destructor is destroyed
// by a container; such classes are best declared final.)
//
// The base's own state (last error, error handler, the run under way) is
// never copied: copying a derived object copies its stored members only. It
// costs one word per object: an object that never failed and has no handler
// allocates nothing, also while it takes part in a run (tables of many small
// objects stay small). The field table is built per run and lives there.
// Not thread-safe; an object takes part in one archive run at a time.
#ifndef VELMARIS_HOST_PERSISTENT_OBJECT_H_
#define VELMARIS_HOST_PERSISTENT_OBJECT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "host/runtime/export.h"
#include "host/persistence/persist_error.h"
#include "host/persistence/persist_types.h"
#include "host/persistence/persistent_field.h"

class SecureArchive;
class SecureFile;

namespace velmaris {
class ArchiveRun;
struct LayoutSlot;
}  // namespace velmaris

class VELMARIS_HOST_API PersistentObject {
 public:
  PersistentObject();
  PersistentObject(const PersistentObject& other);
  PersistentObject& operator=(const PersistentObject& other);

  // Slot 1. Sets `fields` to the class's table, whatever it held before
  // (the framework hands over a table it reuses between objects). The base
  // table is empty.
  virtual void Fields(PersistentFieldList& fields,
                      EHResult (*&handler)(PersistError&, PersistentObject*));
  // Slot 2. Installs `handler` for the object's archive runs.
  virtual void SetErrorHandler(
      EHResult (*&handler)(PersistError&, PersistentObject*));
  // Slot 3. Kept for hosts; the system never calls it. Does nothing.
  virtual void Overlay(std::string overlay);
  // Slot 4. Saves the object into, or loads it from, a file that is already
  // open (mode 1 needs a file opened for writing, mode 0 for reading).
  // Returns a value above zero on success, zero or below on failure; the
  // failure is then in LastError(). A save replaces the target file only
  // when the whole object was written.
  virtual int Archive(SecureFile* file, Mode mode);

  // Saves into, or loads from, a caller's buffer; the archive decides the
  // direction. Returns 1 on success, 0 on failure (see LastError()).
  int Archive(SecureArchive& archive);

  // Makes `file_bytes` the whole method file a save to disk would write
  // (header, object, checksum), in one run and without a file; `name`
  // stands for the path in errors. Returns 1 on success; 0 on failure (see
  // LastError()), with `file_bytes` as it was. An empty vector is filled in
  // place, keeping its capacity: clear it to reuse it.
  int ArchiveImage(std::vector<unsigned char>& file_bytes, const char* name);

  // The error of the last archive run of this object (or of the file
  // operation that failed before a run could start), or none.
  const PersistError& LastError() const;

  // Declares, while it lives, that a class's table is the same for every
  // object of the class: Fields fills the same names, type codes and order
  // each time, each address the same distance from the object, and leaves
  // the handler alone. When the table holds only 4-byte scalars and texts,
  // archive runs then keep the class's stored layout for as long as the
  // declaration lives: they save its objects from it (values and text
  // lengths patched in) and load a stored object that equals it but for its
  // values and text lengths straight into the members, without filling a
  // table; anything else a run meets takes the general road, with the same
  // result. The layout is built from the first table a run fills and
  // confirmed by the next one, from another object or another run; where
  // that one differs the declaration is ignored from then on. A class keeps
  // one FixedLayout at namespace scope in its own source file, so that the
  // declaration ends when its library is unloaded. Thread-safe.
  class VELMARIS_HOST_API FixedLayout {
   public:
    explicit FixedLayout(const std::type_info& type);
    FixedLayout(const FixedLayout&) = delete;
    FixedLayout& operator=(const FixedLayout&) = delete;
    ~FixedLayout();

   private:
    const std::type_info* m_Type;
  };

 protected:
  ~PersistentObject();

  // Inside an archive run only (archive routines call these on the owner):
  // writes `count` raw bytes from `address` when saving, overwrites them with
  // the next stored bytes when loading. Returns 1, or 0 when the run failed.
  int SimpleArchive(void* address, int count);
  // Saves or loads `object` through its own field table as the next item of
  // the routine's payload. Returns 1, or 0 when the run failed.
  int ArchiveArchive(PersistentObject* object);
  // For a routine that has just archived an item count: fails the run
  // (kBadCount, naming the field and the count's byte offset) when the count
  // is negative, and when loading also unless the bytes left in the
  // routine's payload can hold `count` items of at least `min_item_bytes`
  // each (4 for an object: its field count). Returns 1 when the count may be
  // used, else 0; call it before allocating anything for the items, so that
  // no stored count can allocate more than the bytes that remain.
  int ValidateItemCount(int count, int min_item_bytes);
  // For an operation that fails before any archive run starts (a file that
  // does not open, or fails its checks on opening): makes `error` the one
  // that LastError() gives, so that the reason is never a stale run's.
  void SetLastError(const PersistError& error);

 private:
  friend class velmaris::ArchiveRun;

  // Error, handler, run and save size of an object that needs them.
  struct State;

  State* OwnState() const;
  State& MakeState();
  PersistError& ErrorToSet();
  // The run the object takes part in, or null. Inline: a run asks for it
  // on every object it enters.
  velmaris::ArchiveRun* CurrentRun() const {
    if ((m_Slot & kRunTag) != 0) {
      return reinterpret_cast<velmaris::ArchiveRun*>(m_Slot & ~kRunTag);
    }
    return m_Slot == 0 ? nullptr : StateRun();
  }
  void SetRun(velmaris::ArchiveRun* run) {
    if (m_Slot != 0 && (m_Slot & kRunTag) == 0) {
      SetStateRun(run);
      return;
    }
    m_Slot = run != nullptr ? reinterpret_cast<std::uintptr_t>(run) | kRunTag
                            : 0;
  }
  velmaris::PersistErrorHandler ErrorHandler() const {
    if (m_Slot == 0 || (m_Slot & kRunTag) != 0) return nullptr;
    return StateHandler();
  }
  velmaris::ArchiveRun* StateRun() const;
  void SetStateRun(velmaris::ArchiveRun* run);
  velmaris::PersistErrorHandler StateHandler() const;
  // What the live FixedLayout that names `type` has learnt of its layout,
  // or null when none does; valid while LayoutGeneration() stays the same,
  // which every declaration made or ended changes. Thread-safe.
  static velmaris::LayoutSlot* DeclaredLayout(const std::type_info& type);
  static std::uint64_t LayoutGeneration();
  // Calls Fields with the object's handler slot; a handler that Fields
  // installs is kept, as SetErrorHandler would keep it.
  void FillFields(PersistentFieldList& fields);

  // One word: zero; or the object's own State (owned, freed by the
  // destructor); or, while the object takes part in a run and has no State,
  // the run (not owned) with the low bit set. Both are aligned to more than
  // one byte, so the bit tells them apart.
  static constexpr std::uintptr_t kRunTag = 1;
  std::uintptr_t m_Slot = 0;
};

#endif  // VELMARIS_HOST_PERSISTENT_OBJECT_H_
