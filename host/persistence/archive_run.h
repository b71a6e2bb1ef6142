// One archive run of the persistence framework: the encoder or decoder of
// the object form of secure_file.h, the field path under way and the first
// error. Internal to velmaris_host.
//
// A run is sticky-failed: after the first error every further call returns 0
// and touches nothing. Loading never allocates more than the bytes that
// remain in the enclosing payload, and descends only where the live field
// table has a nested entry (-1) or a routine (-2).
#ifndef VELMARIS_HOST_ARCHIVE_RUN_H_
#define VELMARIS_HOST_ARCHIVE_RUN_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/persistence/persist_error.h"
#include "host/persistence/persist_types.h"
#include "host/persistence/persistent_field.h"

class PersistentObject;

namespace velmaris {

class ClassLayout;

// Where a save sends its bytes as they are ready, so that a large object is
// never held whole (a file's temporary), or nowhere while a run only
// measures. Not owned by the run.
class ArchiveSink {
 public:
  virtual ~ArchiveSink() = default;
  // Takes the next `n` bytes of the run's output; the run does not touch
  // them again. False fails the run with `*error`.
  virtual bool Put(unsigned char* data, std::size_t n, PersistError* error) = 0;
};

class ArchiveRun {
 public:
  // Nested objects deeper than this are refused; the schemas of the line
  // need five levels.
  static constexpr int kMaxDepth = 64;

  // A save appending to `out`; error offsets count from `base_offset` plus
  // out's size when the run starts.
  ArchiveRun(std::vector<unsigned char>* out, std::uint64_t base_offset,
             SecureFile* file);
  // A load of one object from data[position, size); error offsets are
  // `base_offset` + the index into `data`.
  ArchiveRun(const unsigned char* data, std::size_t size, std::size_t position,
             std::uint64_t base_offset, SecureFile* file);
  ArchiveRun(const ArchiveRun&) = delete;
  ArchiveRun& operator=(const ArchiveRun&) = delete;

  // Saves or loads `root`. Returns true on success; Error() otherwise.
  bool Run(PersistentObject& root);

  // The calls an archive routine makes on its owner.
  int Simple(void* address, int count);
  int Nested(PersistentObject* object);
  int ValidateCount(int count, int min_item_bytes);

  // Loading: the stored object must fill the input to its end; checked
  // before any member is touched.
  void RequireWholeInput() { m_WholeInput = true; }

  // Objects of a class with a fixed layout (PersistentObject::FixedLayout)
  // are saved from and loaded through the class's layout (class_layout.h)
  // unless this is turned off, which gives the same bytes and results by
  // the general road (tests compare the two); a run with it off neither
  // builds nor confirms a layout. Before Run.
  void UseTemplates(bool use) { m_UseTemplates = use; }

  // Saving in chunks, set before Run: once the buffer would grow past
  // `chunk` bytes its bytes go to `sink` and it starts again from its
  // beginning; the run ends with the last bytes still in the buffer. A null
  // `sink` drops them (a run that only measures). Payload lengths come
  // before their payloads, so a run whose bytes leave must know them first:
  // UseSizes hands it what an earlier run over the same objects recorded.
  void StreamTo(ArchiveSink* sink, std::size_t chunk);
  // Saving: appends the payload length of every nested object and routine
  // field to `sizes`, in the order the fields begin.
  void RecordSizes(std::vector<std::uint32_t>* sizes) { m_SizesOut = sizes; }
  // Saving: writes each such length from `sizes` as its field begins; a
  // payload that then comes out at another length fails the run.
  void UseSizes(const std::vector<std::uint32_t>* sizes) { m_SizesIn = sizes; }
  // Saving: the offset of the next byte the run writes, counting the bytes
  // that went to the sink.
  std::size_t End() const { return m_Flushed + m_OutSize; }

  // Loading: the index of the next unread byte.
  std::size_t Position() const { return m_Pos; }
  bool Failed() const { return m_Failed; }
  const PersistError& Error() const { return m_Error; }

  // Fails a run that has not started (bad arguments to Archive).
  void Fail(PersistError::Kind kind, std::size_t position, std::string message);

 private:
  bool SaveObject(PersistentObject& object);
  bool LoadObject(PersistentObject& object);
  bool SaveField(PersistentObject& owner, const PersistentField& field);
  bool LoadField(PersistentObject& owner, const PersistentField& field,
                 int stored_code, std::size_t payload, std::size_t length);
  bool CallRoutine(PersistentObject& owner, void* address);
  // A nested object's or routine's payload, after its field's header: the
  // general road's and a layout's alike.
  bool SaveNested(PersistentObject& owner, int code, void* address,
                  std::size_t length_at, std::size_t announced);
  bool LoadNested(PersistentObject& owner, int code, void* address,
                  std::size_t payload, std::size_t length);
  bool Enter(PersistentObject& object);
  // A field-level fault that the owner's error handler may choose to skip.
  // Returns true when the field is to be skipped, false when the run failed.
  bool Recover(PersistentObject& owner, PersistError::Kind kind,
               std::size_t position, std::string message);
  std::string FieldPath() const;
  std::uint64_t Offset(std::size_t position) const;

  Mode m_Mode;
  SecureFile* m_File;
  std::uint64_t m_BaseOffset;

  // Saving: every byte is appended from where it already is, so the buffer
  // never fills room with zeros that are overwritten at once; m_OutSize is
  // the buffer's size. Streaming, a chunk that the bytes would overfill
  // leaves first.
  void Append(const void* bytes, std::size_t n) {
    if (m_Streaming && m_OutSize + n > m_Chunk && m_OutSize > 0) Flush();
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    m_Out->insert(m_Out->end(), p, p + n);
    m_OutSize += n;
  }
  void Flush();
  std::vector<unsigned char>* m_Out = nullptr;
  std::size_t m_OutSize = 0;
  // Streaming: the bytes that went to the sink before m_Out's first.
  bool m_Streaming = false;
  ArchiveSink* m_Sink = nullptr;
  std::size_t m_Chunk = 0;
  std::size_t m_Flushed = 0;
  std::vector<std::uint32_t>* m_SizesOut = nullptr;
  const std::vector<std::uint32_t>* m_SizesIn = nullptr;
  std::size_t m_NextSize = 0;

  const unsigned char* m_Data = nullptr;
  std::size_t m_Pos = 0;
  std::size_t m_Limit = 0;  // end of the innermost payload being read
  std::size_t m_LastItemAt = 0;  // where the last raw item began
  bool m_WholeInput = false;

  // The field path under way: a name per level and, for the items a
  // routine archives, the item's number (-1 elsewhere).
  void Push(const std::string* name) {
    m_Path[static_cast<std::size_t>(m_Depth)] = name;
    m_Item[static_cast<std::size_t>(m_Depth)] = -1;
    ++m_Depth;
  }
  // Only the levels below m_Depth are ever read, each set by Push first, so
  // a run does not clear them all when it starts.
  std::array<const std::string*, kMaxDepth> m_Path;
  std::array<int, kMaxDepth> m_Item;
  int m_Depth = 0;
  int m_RoutineDepth = 0;

  bool m_Failed = false;
  PersistError m_Error;

  // Field tables, kept between runs (a run nested in another's routine
  // gets a set of its own): Fields sets a table whole each time, so
  // a table serves for the next object of its class at its depth and its
  // names keep their room. A table also keeps where its class's declared
  // layout is, so that a class with a confirmed layout is saved and loaded
  // without filling it.
  class TableSet;
  struct ClassTable;
  std::unique_ptr<TableSet> m_Tables;
  ClassTable& TableFor(const PersistentObject& object);
  // The table last used at each depth, and its class: a table's entries
  // are objects of one class in a row.
  // A level's table is read only where its class matched.
  std::array<const void*, kMaxDepth> m_HotType{};
  std::array<ClassTable*, kMaxDepth> m_HotTable;

  // The layout of a declared class (class_layout.h), looked at once per
  // class and run; tables of the general road build, confirm or refuse it.
  void Refresh(ClassTable& table);
  PersistentFieldList& Prepare(ClassTable& table, PersistentObject& object);
  // Saving: kLayoutRefused, with nothing appended, sends the object the
  // general road.
  enum { kLayoutSaved, kLayoutFailed, kLayoutRefused };
  int SaveFromLayout(const ClassLayout& layout, PersistentObject& object);
  bool LoadFromLayout(const ClassLayout& layout, PersistentObject& object,
                      const std::size_t* hole_at);
  // Unique to the run, across threads.
  std::uint64_t m_Stamp;
  bool m_UseTemplates = true;
  // The sets of the runs that have ended, for later runs on any thread.
  struct SparePool;
  static SparePool& Spares();

 public:
  ~ArchiveRun();

 private:

  // Binds an object to the run for the time its part of the run lasts.
  class RunSlot;
  static void Attach(PersistentObject& object, ArchiveRun* run);

};

}  // namespace velmaris

#endif  // VELMARIS_HOST_ARCHIVE_RUN_H_
