/*
 * Keeps one shared registry of classes and creates objects from it by name. RegisterClass appends
 * to a current list, which SetAsideClassLists and RestoreClassLists swap out and back; AddLibrary
 * appends a record with its own classes to a chain. FindClass searches the current list, then the
 * chain, and CreateObject runs the found record's create function. The ObjectHandle it returns
 * owns its object and acts on it through an operations table. No function here locks the shared
 * state.
 */
#include "host/runtime/framework.h"

#include <algorithm>

namespace velmaris {

namespace {

struct FrameworkState {
  // RegisterClass appends here; lookups try it before any library.
  ClassLists m_Current;
  std::vector<LibraryRecord> m_Chain;  // oldest first
};

// Built at first use and destroyed at exit after anything that used it
// while being built itself (a library's load step), so a library that
// unloads at exit still finds it.
FrameworkState& State() {
  static FrameworkState state;
  return state;
}

// The pointer goes stale once the vector changes, so FindClass copies the record at once. Among
// duplicate names the first wins.
const ClassRecord* FindIn(const std::vector<ClassRecord>& classes,
                          const std::string& name) {
  for (const ClassRecord& record : classes) {
    if (record.m_Name == name) return &record;
  }
  return nullptr;
}

}  // namespace

// Emptying the source leaves a single owner, so the object is destroyed only once.
ObjectHandle::ObjectHandle(ObjectHandle&& other) noexcept
    : m_Object(std::exchange(other.m_Object, nullptr)),
      m_Operations(std::exchange(other.m_Operations, nullptr)) {}

ObjectHandle& ObjectHandle::operator=(ObjectHandle&& other) noexcept {
  if (this != &other) {
    // The object held so far is destroyed first; without the check above, self-move would destroy
    // the object being moved.
    Reset();
    m_Object = std::exchange(other.m_Object, nullptr);
    m_Operations = std::exchange(other.m_Operations, nullptr);
  }
  return *this;
}

ObjectHandle::~ObjectHandle() { Reset(); }

void ObjectHandle::Reset() noexcept {
  if (m_Object != nullptr) m_Operations->m_Destroy(m_Object);
  m_Object = nullptr;
  m_Operations = nullptr;
}

int ObjectHandle::Equals(const ObjectHandle& other) const {
  if (m_Object == nullptr || other.m_Object == nullptr) return 0;
  // One function receives both objects, so they must share the same operations table; otherwise
  // they count as unequal.
  if (m_Operations != other.m_Operations || m_Operations->m_Equal == nullptr)
    return 0;
  return m_Operations->m_Equal(*m_Object, *other.m_Object) ? 1 : 0;
}

bool ObjectHandle::Assign(const ObjectHandle& from) {
  if (m_Object == nullptr || from.m_Object == nullptr) return false;
  if (m_Operations != from.m_Operations || m_Operations->m_Assign == nullptr)
    return false;
  // Assigning an object to itself skips the copy but still succeeds.
  if (m_Object != from.m_Object) m_Operations->m_Assign(*m_Object, *from.m_Object);
  return true;
}

bool ObjectHandle::Print(ReportPrinter* printer) {
  if (m_Object == nullptr || m_Operations->m_PrintReport == nullptr)
    return false;
  m_Operations->m_PrintReport(*m_Object, printer);
  return true;
}

bool ObjectHandle::Print(ExportRecord* record, const char* selector) {
  if (m_Object == nullptr || m_Operations->m_PrintExport == nullptr)
    return false;
  m_Operations->m_PrintExport(*m_Object, record, selector);
  return true;
}

void AddLibrary(LibraryRecord library) {
  State().m_Chain.push_back(std::move(library));
}

bool RemoveLibrary(void* instance) {
  std::vector<LibraryRecord>& chain = State().m_Chain;
  auto found = std::find_if(chain.begin(), chain.end(),
                            [instance](const LibraryRecord& library) {
                              return library.m_Instance == instance;
                            });
  if (found == chain.end()) return false;
  // Only the oldest match goes: an instance added twice still counts as loaded after one removal.
  chain.erase(found);
  return true;
}

bool IsLibraryLoaded(void* instance) {
  for (const LibraryRecord& library : State().m_Chain) {
    if (library.m_Instance == instance) return true;
  }
  return false;
}

std::vector<LibraryRecord> ListLibraries() { return State().m_Chain; }

void RegisterClass(ClassRecord record) {
  State().m_Current.m_Classes.push_back(std::move(record));
}

ClassLists SetAsideClassLists() {
  return std::exchange(State().m_Current, ClassLists());
}

ClassLists RestoreClassLists(ClassLists lists) {
  // The lists being replaced go back to the caller instead of being dropped here.
  return std::exchange(State().m_Current, std::move(lists));
}

std::optional<ClassRecord> FindClass(const std::string& name) {
  const FrameworkState& state = State();
  if (const ClassRecord* record = FindIn(state.m_Current.m_Classes, name))
    return *record;
  // Newest library first: if libraries 1 and 2 both define a name, 2 answers until it is removed,
  // then 1.
  for (auto library = state.m_Chain.rbegin(); library != state.m_Chain.rend();
       ++library) {
    if (const ClassRecord* record = FindIn(library->m_Classes, name))
      return *record;
  }
  return std::nullopt;
}

ObjectHandle CreateObject(const std::string& name) {
  std::optional<ClassRecord> record = FindClass(name);
  if (!record) return ObjectHandle();
  return CreateObject(*record);
}

ObjectHandle CreateObject(const ClassRecord& record) {
  if (record.m_Operations == nullptr || record.m_Operations->m_Create == nullptr)
    return ObjectHandle();
  return record.m_Operations->m_Create();
}

}  // namespace velmaris
