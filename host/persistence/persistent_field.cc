/*
 * Holds the untyped fill from a std::string and the path for names that cannot be overwritten in
 * place.
 */
#include "host/persistence/persistent_field.h"

#include <cstring>

PersistentField& PersistentField::operator()(const std::string& name,
                                             void* address, int type_code) {
  m_Name = name;
  m_Address = address;
  m_TypeCode = type_code;
  m_Kind = KindOfCode(type_code);
  // Reset because a reused entry may still carry the unit and items of an earlier typed fill.
  m_Unit = velmaris::FieldUnit::kNone;
  m_Items = nullptr;
  return *this;
}

void PersistentField::Rename(const char* name, std::size_t length) {
  if (name == nullptr) {
    m_Name.clear();
  } else {
    m_Name.assign(name, length);
  }
}
