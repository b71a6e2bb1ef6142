// One entry of a persistent class's field table: the stored name, the
// member's address and its type code (persist_types.h).
//
// Names count to their last byte: "Wavelength 2" and "Wavelength 2 " are two
// different fields. The entry keeps its own copy of the name, so callers may
// pass a temporary. A plain value: no locking, one thread at a time.
#ifndef VELMARIS_HOST_PERSISTENT_FIELD_H_
#define VELMARIS_HOST_PERSISTENT_FIELD_H_

#include <string>
#include <vector>

#include "host/export.h"

class VELMARIS_HOST_API PersistentField {
 public:
  PersistentField() = default;

  // Fills the entry and returns it.
  PersistentField& operator()(const std::string& name, void* address,
                              int type_code);
  // The same for a name written as a literal, without a temporary string:
  // tables are filled on every archive run.
  PersistentField& operator()(const char* name, void* address, int type_code);

  const std::string& Name() const { return m_Name; }
  void* Address() const { return m_Address; }
  int TypeCode() const { return m_TypeCode; }

 private:
  std::string m_Name;
  void* m_Address = nullptr;
  int m_TypeCode = 0;
};

// A class's field table, index 0 first. Entry order is the stored layout.
using PersistentFieldList = std::vector<PersistentField>;

#endif  // VELMARIS_HOST_PERSISTENT_FIELD_H_
