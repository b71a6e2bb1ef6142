// One entry of a persistent class's field table: the stored name, the
// member's address and its type code (persist_types.h).
//
// Names count to their last byte: "Wavelength 2" and "Wavelength 2 " are two
// different fields. The entry keeps its own copy of the name, so callers may
// pass a temporary. A plain value: no locking, one thread at a time.
#ifndef VELMARIS_HOST_PERSISTENT_FIELD_H_
#define VELMARIS_HOST_PERSISTENT_FIELD_H_

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "host/runtime/export.h"

class VELMARIS_HOST_API PersistentField {
 public:
  PersistentField() = default;

  // Fills the entry and returns it.
  PersistentField& operator()(const std::string& name, void* address,
                              int type_code);
  // The same for a name written as a literal, without a temporary string:
  // tables are filled on every archive run, and inline the literal's length
  // is known when the class's Fields is compiled.
  PersistentField& operator()(const char* name, void* address, int type_code) {
    return Fill(name, name != nullptr ? std::strlen(name) : 0, address,
                type_code);
  }
  // Fills the entry with the `length` bytes at `name`. A table is refilled
  // with the same names on every run, so a name of the same length is
  // overwritten in place.
  PersistentField& Fill(const char* name, std::size_t length, void* address,
                        int type_code) {
    if (length != 0 && m_Name.size() == length) {
      std::memcpy(&m_Name[0], name, length);
    } else {
      Rename(name, length);
    }
    m_Address = address;
    m_TypeCode = type_code;
    return *this;
  }

  const std::string& Name() const { return m_Name; }
  void* Address() const { return m_Address; }
  int TypeCode() const { return m_TypeCode; }

 private:
  void Rename(const char* name, std::size_t length);

  std::string m_Name;
  void* m_Address = nullptr;
  int m_TypeCode = 0;
};

// A class's field table, index 0 first. Entry order is the stored layout.
using PersistentFieldList = std::vector<PersistentField>;

#endif  // VELMARIS_HOST_PERSISTENT_FIELD_H_
