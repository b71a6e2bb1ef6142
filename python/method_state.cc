#include "python/method_state.h"

#include <pybind11/pybind11.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>

#include "host/persistence/persist_types.h"
#include "host/persistence/persistent_field.h"

namespace py = pybind11;

namespace velmaris_python {

MethodState::MethodState() = default;

MethodState::MethodState(const CVelMarisMethod& method) : m_Method(method) {}

void MethodState::FindComponents() {
  PersistentFieldList fields;
  EHResult (*handler)(PersistError&, PersistentObject*) = nullptr;
  m_Method.Fields(fields, handler);
  // The method's own field table gives each component's address (its
  // PersistentObject part); the type tells them apart, no name needed.
  std::apply(
      [&fields](auto*&... slots) {
        for (const PersistentField& field : fields) {
          if (field.TypeCode() != kTypeObject) continue;
          auto* object = static_cast<PersistentObject*>(field.Address());
          auto take = [object](auto*& slot) {
            using Component =
                std::remove_pointer_t<std::remove_reference_t<decltype(slot)>>;
            if (auto* component = dynamic_cast<Component*>(object)) {
              slot = component;
            }
          };
          (take(slots), ...);
        }
        // Component() dereferences its slot unchecked, so a slot left null has to stop
        // construction here.
        if (((slots == nullptr) || ...)) {
          throw std::logic_error("the method's field table lacks a component");
        }
      },
      m_Components);
}

void MethodState::Commit() {
  if (m_Table && m_TableChanged) {
    m_Method.SetGradient(m_Table->m_Rows);
    m_TableChanged = false;
  }
}

CVelMarisMethod& MethodState::Read() {
  Commit();
  return m_Method;
}

CVelMarisMethod& MethodState::Write() {
  Commit();
  m_TableStale = true;
  return m_Method;
}

CVelMarisGradientTable& MethodState::Table(bool will_change) {
  if (!m_Table) {
    m_Table.emplace(m_Method.GetGradient());
  } else if (m_TableStale) {
    // The refill cannot drop row edits: Write commits them before it sets the stale mark, and
    // Table clears that mark before it records a new change.
    m_Table->m_Rows = m_Method.GetGradient();
  }
  m_TableStale = false;
  if (will_change) m_TableChanged = true;
  return m_Table->m_Rows;
}

Access::Access(MethodState& state) : m_First(&state.Busy()), m_Second(nullptr) {
  if (m_First->try_lock()) return;
  py::gil_scoped_release release;
  m_First->lock();
}

Access::Access(MethodState& a, MethodState& b)
    : m_First(&a.Busy()), m_Second(&a == &b ? nullptr : &b.Busy()) {
  if (m_Second == nullptr) {
    if (m_First->try_lock()) return;
    py::gil_scoped_release release;
    m_First->lock();
    return;
  }
  // std::try_lock returns -1 when it got both, otherwise it holds neither. std::lock then avoids
  // deadlock when two threads name the same pair in opposite order.
  if (std::try_lock(*m_First, *m_Second) == -1) return;
  py::gil_scoped_release release;
  std::lock(*m_First, *m_Second);
}

Access::~Access() {
  if (m_Second != nullptr) m_Second->unlock();
  m_First->unlock();
}

}  // namespace velmaris_python
