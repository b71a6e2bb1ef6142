// One driver over the walk of stored values (stored_values.h) for what every
// record and the whole method must do with each value it stores, so that a
// test never lists a class's members: a member added to a field table is
// driven at once, and one left out of a comparison, a copy or a save fails.
//
// For every stored leaf of `base`, each change a leaf of its kind can take
// (an int one up and one down; a float by its last bit up and down; a text
// one blank longer and, where it has a letter, with the first letter's case
// turned), written through the walk's reference:
//   - the changed object differs from `base` by == (and != where the class
//     has it), in both directions;
//   - a copy (construction, assignment, and GetViewMethod/SetViewMethod
//     where the class has them) holds every stored value of the changed
//     one, bit for bit, and compares equal to it;
//   - a save and a load into a new object bring every stored value back bit
//     for bit, through a caller's buffer and, for the first change of each
//     leaf, through a method file;
//   - `also(path, changed)` runs the caller's checks (what a print shows).
// Every list gets one more item the same way.
//
//   ExpectEveryStoredValueSeen(CVelMarisUVDetectorMethod());
//
// What a stored name is stays pinned by the field-table tests and the golden
// files; this driver checks what is done with the values behind the names.
// Header-only; not thread-safe (the walk and the configuration belong to the
// process).
#ifndef VELMARIS_TESTS_SUPPORT_STORED_LEAF_DRIVER_H_
#define VELMARIS_TESTS_SUPPORT_STORED_LEAF_DRIVER_H_

#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "host/persistence/stored_values.h"
#include "tests/support/component_fixture.h"

namespace component_test {

// One stored value as a walk meets it: its path, kind and stored bytes (the
// text itself for a text).
struct StoredLeaf {
  std::string m_Path;
  velmaris::StoredKind m_Kind;
  std::string m_Bytes;

  bool operator==(const StoredLeaf& other) const {
    return m_Path == other.m_Path && m_Kind == other.m_Kind && m_Bytes == other.m_Bytes;
  }
};

inline std::ostream& operator<<(std::ostream& out, const StoredLeaf& leaf) {
  out << leaf.m_Path << " =";
  for (unsigned char c : leaf.m_Bytes) out << ' ' << static_cast<int>(c);
  return out;
}

// Every leaf of `object` in stored order, and the paths of its lists.
class StoredLeaves : public velmaris::StoredValueVisitor {
 public:
  explicit StoredLeaves(const PersistentObject& object) {
    std::string error;
    EXPECT_TRUE(velmaris::WalkStoredValues(object, *this, &error)) << error;
  }
  bool Enter(const velmaris::StoredPath& path, const velmaris::StoredValue& group) override {
    if (group.Kind() == velmaris::StoredKind::kList) {
      m_Lists.push_back(path);
      m_Leaves.push_back({path.Text(), group.Kind(), std::to_string(group.Count())});
    }
    return true;
  }
  void Value(const velmaris::StoredPath& path, const velmaris::StoredValue& value) override {
    std::string bytes;
    if (const std::string* text = value.Text()) {
      bytes = *text;
    } else if (const void* four = value.Bytes4()) {
      bytes.assign(static_cast<const char*>(four), 4);
    }
    m_Leaves.push_back({path.Text(), value.Kind(), bytes});
    m_Paths.push_back(path);
  }

  std::vector<StoredLeaf> m_Leaves;  // lists too: their item count
  std::vector<velmaris::StoredPath> m_Paths;  // leaves only
  std::vector<velmaris::StoredPath> m_Lists;
};

// Every stored value of `a` is that of `b`, bit for bit, and both store
// the same paths.
inline void ExpectSameStoredValues(const PersistentObject& a, const PersistentObject& b) {
  EXPECT_EQ(StoredLeaves(a).m_Leaves, StoredLeaves(b).m_Leaves);
}

namespace stored_leaf_detail {

template <typename T, typename = void>
struct HasNotEqual : std::false_type {};
template <typename T>
struct HasNotEqual<T, std::void_t<decltype(std::declval<const T&>() != std::declval<const T&>())>>
    : std::true_type {};

template <typename T, typename = void>
struct HasViews : std::false_type {};
template <typename T>
struct HasViews<T, std::void_t<decltype(std::declval<T&>().GetViewMethod(std::declval<const T&>())),
                               decltype(std::declval<const T&>().SetViewMethod(std::declval<T&>()))>>
    : std::true_type {};

struct Change {
  std::string m_Name;
  std::function<bool(const velmaris::MutableStoredValue&)> m_Apply;  // false: not for this leaf
};

inline std::vector<Change> ChangesOfALeaf() {
  using velmaris::MutableStoredValue;
  auto int_by = [](int step) {
    return [step](const MutableStoredValue& v) {
      int* i = v.Int();
      if (i == nullptr) return false;
      *i = static_cast<int>(static_cast<unsigned>(*i) + static_cast<unsigned>(step));
      return true;
    };
  };
  auto float_toward = [](float toward) {
    return [toward](const MutableStoredValue& v) {
      float* f = v.Float();
      if (f == nullptr) return false;
      *f = std::isnan(*f) ? 1.0f : std::nextafter(*f, toward);
      return true;
    };
  };
  return {
      {"int one up", int_by(1)},
      {"int one down", int_by(-1)},
      {"float last bit up", float_toward(std::numeric_limits<float>::infinity())},
      {"float last bit down", float_toward(-std::numeric_limits<float>::infinity())},
      {"text a blank longer",
       [](const MutableStoredValue& v) {
         std::string* s = v.Text();
         if (s == nullptr) return false;
         *s += ' ';
         return true;
       }},
      {"text with the first letter's case turned",
       [](const MutableStoredValue& v) {
         std::string* s = v.Text();
         if (s == nullptr) return false;
         for (char& c : *s) {
           const unsigned char u = static_cast<unsigned char>(c);
           if (u < 0x80 && std::isalpha(u)) {
             c = static_cast<char>(std::islower(u) ? std::toupper(u) : std::tolower(u));
             return true;
           }
         }
         return false;
       }},
      {"four bytes, lowest bit turned",
       [](const MutableStoredValue& v) {
         if (v.Kind() != velmaris::StoredKind::kNumber4) return false;
         *static_cast<unsigned char*>(v.Bytes4()) ^= 1u;
         return true;
       }},
  };
}

template <typename T>
void ExpectUnequal(const T& base, const T& changed) {
  EXPECT_FALSE(base == changed);
  EXPECT_FALSE(changed == base);
  if constexpr (HasNotEqual<T>::value) {
    EXPECT_TRUE(base != changed);
    EXPECT_TRUE(changed != base);
  }
}

template <typename T>
void ExpectCopiesAndStoresKeep(const T& changed, bool through_a_file) {
  auto same = [&changed](const T& other) {
    ExpectSameStoredValues(other, changed);
    EXPECT_TRUE(other == changed);
    if constexpr (HasNotEqual<T>::value) {
      EXPECT_FALSE(other != changed);
    }
  };
  {
    SCOPED_TRACE("copy constructed");
    const T copied(changed);
    same(copied);
  }
  {
    SCOPED_TRACE("assigned");
    T assigned;
    assigned = changed;
    same(assigned);
  }
  if constexpr (HasViews<T>::value) {
    SCOPED_TRACE("GetViewMethod and SetViewMethod");
    T viewed;
    viewed.GetViewMethod(changed);
    same(viewed);
    T target;
    changed.SetViewMethod(target);
    same(target);
  }
  for (const Store store : {Store::kArchive, Store::kFile}) {
    if (store == Store::kFile && !through_a_file) continue;
    SCOPED_TRACE(store == Store::kArchive ? "saved and loaded in a buffer"
                                          : "saved and loaded in a file");
    T saving(changed);
    T loaded;
    ASSERT_TRUE(SaveAndLoad(store, saving, loaded));
    same(loaded);
  }
}

}  // namespace stored_leaf_detail

template <typename T, typename Also>
void ExpectEveryStoredValueSeen(const T& base, Also also) {
  using namespace stored_leaf_detail;
  const StoredLeaves leaves(base);
  ASSERT_FALSE(leaves.m_Paths.empty()) << "nothing stored to drive";
  for (const velmaris::StoredPath& path : leaves.m_Paths) {
    SCOPED_TRACE(path.Text());
    bool first = true;
    int changes = 0;
    for (const Change& change : ChangesOfALeaf()) {
      T changed(base);
      auto value = velmaris::FindStoredValue(changed, path);
      ASSERT_TRUE(value.has_value());
      if (!change.m_Apply(*value)) continue;
      SCOPED_TRACE(change.m_Name);
      ++changes;
      ExpectUnequal(base, changed);
      ExpectCopiesAndStoresKeep(changed, first);
      also(path, changed);
      first = false;
    }
    EXPECT_GE(changes, 1) << "no change fits this value";
  }
  for (const velmaris::StoredPath& path : leaves.m_Lists) {
    SCOPED_TRACE(path.Text() + ": one item more");
    T changed(base);
    auto list = velmaris::FindStoredValue(changed, path);
    ASSERT_TRUE(list.has_value());
    ASSERT_TRUE(list->Resize(list->Count() + 1));
    ExpectUnequal(base, changed);
    ExpectCopiesAndStoresKeep(changed, true);
  }
}

template <typename T>
void ExpectEveryStoredValueSeen(const T& base) {
  ExpectEveryStoredValueSeen(base, [](const velmaris::StoredPath&, const T&) {});
}

}  // namespace component_test

#endif  // VELMARIS_TESTS_SUPPORT_STORED_LEAF_DRIVER_H_
