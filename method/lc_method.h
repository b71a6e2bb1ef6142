// The general base of instrument methods: a persistent object that knows its
// run length. It stores nothing of its own (it keeps the base field table).
#ifndef VELMARIS_METHOD_LC_METHOD_H_
#define VELMARIS_METHOD_LC_METHOD_H_

#include "host/runtime/export.h"
#include "host/persistence/persistent_object.h"

class VELMARIS_METHOD_API LCMethod : public PersistentObject {
 public:
  LCMethod() = default;
  LCMethod(const LCMethod&) = default;
  LCMethod& operator=(const LCMethod&) = default;

  // Slots after the four of PersistentObject: the destructor, then the run
  // length in minutes (0.0 for a method that knows none).
  virtual ~LCMethod();
  virtual double GetRunLength();
};

#endif  // VELMARIS_METHOD_LC_METHOD_H_
