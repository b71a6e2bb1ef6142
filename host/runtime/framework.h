// The application framework's class registry: which libraries are loaded as
// extension modules, which persistent classes each brings, and creation of
// objects by class name.
//
// A library describes each class by a ClassRecord: the class name and a
// static table of operations (create, destroy, compare, assign, print) that
// lives in the library itself. Objects created by name come back as an
// ObjectHandle, which destroys them through the same table: the classes'
// destructors need not be virtual, and the object is always freed by the
// library that made it.
//
// Every record, operation table and handle points into the library that
// registered it: a library takes its record out of the chain before it is
// unloaded, and a host destroys its handles first.
//
// The framework is not thread-safe; the host loads libraries and creates
// objects on one thread.
#ifndef VELMARIS_HOST_FRAMEWORK_H_
#define VELMARIS_HOST_FRAMEWORK_H_

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/runtime/export.h"
#include "host/persistence/persistent_object.h"

class ExportRecord;
class ReportPrinter;

namespace velmaris {

class ObjectHandle;

// What a library can do with objects of one of its classes. Any operation
// but m_Create and m_Destroy may be null when the class lacks it.
struct ClassOperations {
  ObjectHandle (*m_Create)();
  void (*m_Destroy)(PersistentObject* object);
  // 1 when equal, 0 otherwise; both objects are of the class.
  int (*m_Equal)(PersistentObject& object, const PersistentObject& other);
  void (*m_Assign)(PersistentObject& object, const PersistentObject& from);
  void (*m_PrintReport)(PersistentObject& object, ReportPrinter* printer);
  // A class whose export takes no section selector ignores it.
  void (*m_PrintExport)(PersistentObject& object, ExportRecord* record,
                        const char* selector);
};

struct VELMARIS_HOST_API ClassRecord {
  std::string m_Name;
  const ClassOperations* m_Operations = nullptr;
};

struct VELMARIS_HOST_API LibraryRecord {
  std::string m_Name;
  void* m_Instance = nullptr;  // the library's instance handle
  std::vector<ClassRecord> m_Classes;
};

// The framework's lists of registered classes: those of the module that is
// being built at the moment (the host's own, until a library sets them
// aside). A record with a create operation is also the class's factory.
struct VELMARIS_HOST_API ClassLists {
  std::vector<ClassRecord> m_Classes;
};

// Sole owner of one object created through a class record. Move-only.
class VELMARIS_HOST_API ObjectHandle {
 public:
  ObjectHandle() = default;
  ObjectHandle(ObjectHandle&& other) noexcept;
  ObjectHandle& operator=(ObjectHandle&& other) noexcept;
  ObjectHandle(const ObjectHandle&) = delete;
  ObjectHandle& operator=(const ObjectHandle&) = delete;
  ~ObjectHandle();

  explicit operator bool() const { return m_Object != nullptr; }
  PersistentObject* Get() const { return m_Object; }
  const ClassOperations* Operations() const { return m_Operations; }
  // Destroys the object now; the handle is empty afterwards.
  void Reset() noexcept;

  // 1 when both handles hold objects of one class that compare equal; 0
  // otherwise, also when the class has no comparison.
  int Equals(const ObjectHandle& other) const;
  // Makes this object a copy of `from`. False (and nothing changes) when the
  // classes differ or the class cannot be assigned.
  bool Assign(const ObjectHandle& from);
  // False when the class does not print to that sink.
  bool Print(ReportPrinter* printer);
  bool Print(ExportRecord* record, const char* selector);

 private:
  template <class T>
  friend struct ClassOperationsOf;
  ObjectHandle(PersistentObject* object, const ClassOperations* operations)
      : m_Object(object), m_Operations(operations) {}

  PersistentObject* m_Object = nullptr;
  const ClassOperations* m_Operations = nullptr;
};

// The library chain, newest first in searches.
VELMARIS_HOST_API void AddLibrary(LibraryRecord library);
// Takes the library with this instance handle out of the chain; false when
// none was there.
VELMARIS_HOST_API bool RemoveLibrary(void* instance);
VELMARIS_HOST_API bool IsLibraryLoaded(void* instance);
// Copies of the records in the chain, oldest first.
VELMARIS_HOST_API std::vector<LibraryRecord> ListLibraries();

// Registers a class in the current lists.
VELMARIS_HOST_API void RegisterClass(ClassRecord record);
// Hands out the current lists and leaves empty ones in their place, so that
// what a library registers while it builds itself is not mixed with what the
// host registered before.
VELMARIS_HOST_API ClassLists SetAsideClassLists();
// Puts lists set aside back and hands out what was registered meanwhile,
// which belongs to the library that set them aside.
VELMARIS_HOST_API ClassLists RestoreClassLists(ClassLists lists);

// The class of that exact name: the current lists first, then the chain,
// newest library first.
VELMARIS_HOST_API std::optional<ClassRecord> FindClass(const std::string& name);
// A new object of the named class; an empty handle when no such class is
// registered. Whatever the class's constructor throws passes.
VELMARIS_HOST_API ObjectHandle CreateObject(const std::string& name);
VELMARIS_HOST_API ObjectHandle CreateObject(const ClassRecord& record);

// What a class offers, for ClassOperationsOf. At namespace scope: GCC mixes
// up such partial specializations when they are members of a class
// template, and then takes one sink's Print for the other's.
namespace framework_detail {

template <class U, class = void>
struct HasEqual : std::false_type {};
template <class U>
struct HasEqual<U, std::void_t<decltype(std::declval<U&>() ==
                                        std::declval<const U&>())>>
    : std::true_type {};
template <class U, class = void>
struct HasReport : std::false_type {};
template <class U>
struct HasReport<U, std::void_t<decltype(std::declval<U&>().Print(
                        std::declval<ReportPrinter*>()))>>
    : std::true_type {};
template <class U, class = void>
struct HasExport : std::false_type {};
template <class U>
struct HasExport<U, std::void_t<decltype(std::declval<U&>().Print(
                        std::declval<ExportRecord*>()))>>
    : std::true_type {};
template <class U, class = void>
struct HasSelectedExport : std::false_type {};
template <class U>
struct HasSelectedExport<U, std::void_t<decltype(std::declval<U&>().Print(
                                std::declval<ExportRecord*>(),
                                std::declval<const char*>()))>>
    : std::true_type {};

}  // namespace framework_detail

// The operation table of class T, for the library that defines T. Objects
// are allocated and freed by the library's own allocator and destroyed as T,
// so T's destructor need not be virtual.
template <class T>
struct ClassOperationsOf {
 private:
  static ObjectHandle Create() {
    std::allocator<T> allocator;
    T* object = allocator.allocate(1);
    try {
      ::new (static_cast<void*>(object)) T();
    } catch (...) {
      allocator.deallocate(object, 1);
      throw;
    }
    return ObjectHandle(static_cast<PersistentObject*>(object), &kOperations);
  }
  static void Destroy(PersistentObject* base) {
    T* object = static_cast<T*>(base);
    // Made as exactly T, so destroyed as exactly T (no virtual call).
    object->T::~T();
    std::allocator<T>().deallocate(object, 1);
  }
  static int Equal(PersistentObject& object, const PersistentObject& other) {
    return (static_cast<T&>(object) == static_cast<const T&>(other)) ? 1 : 0;
  }
  static void Assign(PersistentObject& object, const PersistentObject& from) {
    static_cast<T&>(object) = static_cast<const T&>(from);
  }
  static void PrintReport(PersistentObject& object, ReportPrinter* printer) {
    static_cast<T&>(object).Print(printer);
  }
  static void PrintExport(PersistentObject& object, ExportRecord* record,
                          const char* selector) {
    if constexpr (framework_detail::HasSelectedExport<T>::value) {
      static_cast<T&>(object).Print(record, selector);
    } else {
      static_cast<T&>(object).Print(record);
    }
  }

  static constexpr int (*EqualOperation())(PersistentObject&,
                                             const PersistentObject&) {
    if constexpr (framework_detail::HasEqual<T>::value) {
      return &Equal;
    } else {
      return nullptr;
    }
  }
  static constexpr void (*ReportOperation())(PersistentObject&,
                                             ReportPrinter*) {
    if constexpr (framework_detail::HasReport<T>::value) {
      return &PrintReport;
    } else {
      return nullptr;
    }
  }
  static constexpr void (*ExportOperation())(PersistentObject&, ExportRecord*,
                                             const char*) {
    if constexpr (framework_detail::HasExport<T>::value ||
                  framework_detail::HasSelectedExport<T>::value) {
      return &PrintExport;
    } else {
      return nullptr;
    }
  }

 public:
  static const ClassOperations kOperations;

  static ClassRecord Record(std::string name) {
    ClassRecord record;
    record.m_Name = std::move(name);
    record.m_Operations = &kOperations;
    return record;
  }
};

template <class T>
const ClassOperations ClassOperationsOf<T>::kOperations = {
    &ClassOperationsOf<T>::Create,       &ClassOperationsOf<T>::Destroy,
    ClassOperationsOf<T>::EqualOperation(), &ClassOperationsOf<T>::Assign,
    ClassOperationsOf<T>::ReportOperation(),
    ClassOperationsOf<T>::ExportOperation(),
};

}  // namespace velmaris

#endif  // VELMARIS_HOST_FRAMEWORK_H_
