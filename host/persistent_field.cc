/*
 * Fills a field entry in place through two call operators that differ only in how the name
 * arrives.
 */
#include "host/persistent_field.h"

PersistentField& PersistentField::operator()(const std::string& name,
                                             void* address, int type_code) {
  m_Name = name;
  m_Address = address;
  m_TypeCode = type_code;
  return *this;
}

PersistentField& PersistentField::operator()(const char* name, void* address,
                                             int type_code) {
  if (name != nullptr) {
    m_Name.assign(name);
  } else {
    // Assigning from a null pointer would be undefined, so null becomes an empty name.
    m_Name.clear();
  }
  m_Address = address;
  m_TypeCode = type_code;
  return *this;
}
