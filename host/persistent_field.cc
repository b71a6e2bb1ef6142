#include "host/persistent_field.h"

PersistentField& PersistentField::operator()(const std::string& name,
                                             void* address, int type_code) {
  m_Name = name;
  m_Address = address;
  m_TypeCode = type_code;
  return *this;
}
