// A structure-aware mutator for the method-file targets (libFuzzer's custom
// mutator hook). Byte mutations rarely get past the framing of a method
// file: one changed length misframes everything after it, so the fields deep
// in the tree (a gradient row's flow, the sampler's vial texts) are reached
// by luck. This mutator reads the input as the file's field tree (magic,
// version, object, checksum), changes the tree — a name, a type code, a
// declared length or count, the order, nesting or number of fields, the
// bytes of one payload — and writes it back framed and checksummed, so the
// loader sees a well-formed file that differs in one meaningful way. Half of
// the mutations stay byte-level (over the whole file), so damaged framing is
// fuzzed as before. The product build still checks every checksum; the
// fuzz build skips it either way.
//
// Building with VELMARIS_FUZZ_BYTES_ONLY leaves the hook out, which gives the
// byte-mutation twin that the campaign compares coverage against.
#ifndef VELMARIS_FUZZ_METHOD_MUTATOR_H_
#define VELMARIS_FUZZ_METHOD_MUTATOR_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host/persistence/crc32c.h"

// Only the fuzzing build has libFuzzer's runtime; the replay programs of the
// ordinary builds run the same targets without it.
#if defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size,
                                        std::size_t max_size);

namespace method_mutator {

// A generator made afresh for every mutation, from the seed libFuzzer
// hands over: a Mersenne twister spent more time filling its state than the
// mutation took, and a mutation needs a few dozen numbers at most.
using Random = std::minstd_rand;

constexpr std::size_t kHeaderSize = 12;  // magic (8), major (2), minor (2)
constexpr std::size_t kChecksumSize = 4;
constexpr int kMaxDepth = 12;
constexpr std::int32_t kTypeScalar = 4;
constexpr std::int32_t kTypeObject = -1;
constexpr std::int32_t kTypeRoutine = -2;
constexpr std::int32_t kTypeString = -3;

struct Field;

struct Object {
  std::vector<Field> m_Fields;
  bool m_CountLies = false;  // write m_Count instead of the real count
  std::uint32_t m_Count = 0;
};

struct Field {
  std::string m_Name;
  std::int32_t m_Type = kTypeScalar;
  std::string m_Payload;     // when m_Nested is false
  bool m_Nested = false;     // the payload is an object
  Object m_Object;
  // A routine's payload may be a count and then objects; kept as the bytes
  // before the first object (m_Prefix) and the objects in order.
  std::string m_Prefix;
  std::vector<Object> m_Items;
  bool m_LengthLies = false;  // write m_Length instead of the real length
  std::uint32_t m_Length = 0;
};

inline std::uint32_t GetU32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) {
    v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  }
  return v;
}

inline void PutU32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

inline void PutU16(std::string& s, std::uint16_t v) {
  s.push_back(static_cast<char>(v & 0xff));
  s.push_back(static_cast<char>(v >> 8));
}

bool ParseObject(const std::string& s, std::size_t& at, std::size_t end,
                 int depth, Object* object);

// A routine's payload read as a count followed by that many objects; false
// (and nothing kept) when it is not that, in which case it stays bytes.
inline bool ParseItems(const std::string& s, std::size_t begin, std::size_t end,
                       int depth, Field* field) {
  if (end - begin < 4) return false;
  const std::uint32_t count = GetU32(s, begin);
  if (count == 0 || count > (end - begin - 4) / 4) return false;
  std::size_t at = begin + 4;
  std::vector<Object> items;
  for (std::uint32_t i = 0; i < count; ++i) {
    Object item;
    if (!ParseObject(s, at, end, depth + 1, &item)) return false;
    items.push_back(std::move(item));
  }
  if (at != end) return false;
  field->m_Prefix = s.substr(begin, 4);
  field->m_Items = std::move(items);
  return true;
}

inline bool ParseObject(const std::string& s, std::size_t& at, std::size_t end,
                        int depth, Object* object) {
  if (depth > kMaxDepth || end - at < 4) return false;
  const std::uint32_t count = GetU32(s, at);
  at += 4;
  // the smallest field: name length, type, payload length
  if (count > (end - at) / 10) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (end - at < 2) return false;
    const std::size_t name_size = static_cast<unsigned char>(s[at]) |
                                  (static_cast<unsigned char>(s[at + 1]) << 8);
    at += 2;
    if (end - at < name_size + 8) return false;
    Field field;
    field.m_Name = s.substr(at, name_size);
    at += name_size;
    field.m_Type = static_cast<std::int32_t>(GetU32(s, at));
    const std::uint32_t length = GetU32(s, at + 4);
    at += 8;
    if (end - at < length) return false;
    const std::size_t payload_end = at + length;
    if (field.m_Type == kTypeObject) {
      std::size_t inner = at;
      if (ParseObject(s, inner, payload_end, depth + 1, &field.m_Object) &&
          inner == payload_end) {
        field.m_Nested = true;
      } else {
        field.m_Object = Object();
      }
    } else if (field.m_Type == kTypeRoutine) {
      (void)ParseItems(s, at, payload_end, depth, &field);
    }
    if (!field.m_Nested && field.m_Items.empty()) {
      field.m_Payload = s.substr(at, length);
    }
    at = payload_end;
    object->m_Fields.push_back(std::move(field));
  }
  return true;
}

inline void WriteObject(const Object& object, std::string& out);

inline void WriteField(const Field& field, std::string& out) {
  const std::size_t name_size = field.m_Name.size() > 0xffff ? 0xffff
                                                               : field.m_Name.size();
  PutU16(out, static_cast<std::uint16_t>(name_size));
  out.append(field.m_Name, 0, name_size);
  PutU32(out, static_cast<std::uint32_t>(field.m_Type));
  std::string payload;
  if (field.m_Nested) {
    WriteObject(field.m_Object, payload);
  } else if (!field.m_Items.empty()) {
    payload = field.m_Prefix;
    for (const Object& item : field.m_Items) WriteObject(item, payload);
  } else {
    payload = field.m_Payload;
  }
  PutU32(out, field.m_LengthLies ? field.m_Length
                                 : static_cast<std::uint32_t>(payload.size()));
  out += payload;
}

inline void WriteObject(const Object& object, std::string& out) {
  PutU32(out, object.m_CountLies ? object.m_Count
                                 : static_cast<std::uint32_t>(object.m_Fields.size()));
  for (const Field& field : object.m_Fields) WriteField(field, out);
}

// Every object of the tree, and every field with its owner, for picking one.
struct Places {
  std::vector<Object*> m_Objects;
  std::vector<std::pair<Object*, std::size_t>> m_Fields;
};

inline void Collect(Object& object, Places& places) {
  places.m_Objects.push_back(&object);
  for (std::size_t i = 0; i < object.m_Fields.size(); ++i) {
    places.m_Fields.emplace_back(&object, i);
    Field& field = object.m_Fields[i];
    if (field.m_Nested) Collect(field.m_Object, places);
    for (Object& item : field.m_Items) Collect(item, places);
  }
}

// Values that sit on the loader's and the printers' edges.
inline std::string InterestingScalar(Random& random) {
  static const std::uint32_t kValues[] = {
      0u,          1u,          0xffffffffu, 0x7fffffffu, 0x80000000u,
      0x7fc00000u, 0xff800000u, 0x7f800000u, 0x80000000u, 0x3f800000u,
      0x42c80000u, 0xc2c80000u, 0x00000064u, 0x00000065u, 0x0001869fu,
      0x7f7fffffu, 0x00000001u, 0xfffffffeu};
  std::string bytes;
  PutU32(bytes, kValues[random() % (sizeof kValues / sizeof kValues[0])]);
  return bytes;
}

inline void MutatePayload(std::string& payload, std::size_t max_size,
                          Random& random) {
  if (payload.size() == 4 && random() % 2 == 0) {
    payload = InterestingScalar(random);
    return;
  }
  if (payload.empty()) {
    payload.push_back(static_cast<char>(random()));
    return;
  }
  const std::size_t used = payload.size();
  const std::size_t room = used + 64 < max_size ? used + 64 : max_size;
  if (room < used) return;
  payload.resize(room);
  payload.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(&payload[0]),
                                  used, room));
}

// One change to the tree; false when the tree offers nothing to change.
inline bool MutateTree(Object& root, std::size_t max_size, Random& random) {
  Places places;
  Collect(root, places);
  if (places.m_Fields.empty()) return false;
  auto pick = places.m_Fields[random() % places.m_Fields.size()];
  Object& owner = *pick.first;
  Field& field = owner.m_Fields[pick.second];
  switch (random() % 10) {
    case 0: {  // a payload's bytes
      if (field.m_Nested || !field.m_Items.empty()) {
        field.m_Nested = false;
        std::string bytes;
        if (!field.m_Items.empty()) {
          bytes = field.m_Prefix;
          for (const Object& item : field.m_Items) WriteObject(item, bytes);
          field.m_Items.clear();
        } else {
          WriteObject(field.m_Object, bytes);
        }
        field.m_Payload = bytes;
      }
      MutatePayload(field.m_Payload, max_size, random);
      return true;
    }
    case 1: {  // another field's name, or a name with one byte changed
      const auto& other = places.m_Fields[random() % places.m_Fields.size()];
      std::string name = other.first->m_Fields[other.second].m_Name;
      if (random() % 2 == 0 && !name.empty()) {
        name[random() % name.size()] ^= static_cast<char>(1u << (random() % 8));
      } else if (random() % 4 == 0) {
        name.push_back(' ');  // a trailing blank is part of a stored name
      }
      field.m_Name = name;
      return true;
    }
    case 2: {  // a type code
      static const std::int32_t kTypes[] = {kTypeScalar, kTypeObject, kTypeRoutine,
                                            kTypeString, 0, 8, -4, 2};
      field.m_Type = kTypes[random() % (sizeof kTypes / sizeof kTypes[0])];
      return true;
    }
    case 3:  // a declared length that is not the payload's
      field.m_LengthLies = true;
      field.m_Length = static_cast<std::uint32_t>(random() % 3 == 0 ? random()
                                                                    : random() % 64);
      return true;
    case 4: {  // a declared count that is not the object's
      Object& object = *places.m_Objects[random() % places.m_Objects.size()];
      object.m_CountLies = true;
      object.m_Count = static_cast<std::uint32_t>(
          object.m_Fields.size() + (random() % 5) - 2);
      return true;
    }
    case 5:  // a field dropped
      owner.m_Fields.erase(owner.m_Fields.begin() +
                           static_cast<std::ptrdiff_t>(pick.second));
      return true;
    case 6: {  // a field repeated, here or in another object
      Field copy = field;
      Object& target = *places.m_Objects[random() % places.m_Objects.size()];
      const std::size_t at = random() % (target.m_Fields.size() + 1);
      target.m_Fields.insert(target.m_Fields.begin() + static_cast<std::ptrdiff_t>(at),
                             std::move(copy));
      return true;
    }
    case 7:  // two neighbours swapped
      if (owner.m_Fields.size() < 2) return false;
      std::swap(owner.m_Fields[pick.second],
                owner.m_Fields[(pick.second + 1) % owner.m_Fields.size()]);
      return true;
    case 8: {  // a routine's items: one repeated or dropped, its count kept or not
      for (const auto& place : places.m_Fields) {
        Field& routine = place.first->m_Fields[place.second];
        if (routine.m_Items.empty()) continue;
        const std::size_t i = random() % routine.m_Items.size();
        if (random() % 2 == 0) {
          const std::size_t copies = 1 + random() % 8;
          for (std::size_t k = 0; k < copies; ++k) {
            routine.m_Items.push_back(routine.m_Items[i]);
          }
        } else {
          routine.m_Items.erase(routine.m_Items.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (random() % 4 != 0 && routine.m_Prefix.size() == 4) {
          std::string count;
          PutU32(count, static_cast<std::uint32_t>(routine.m_Items.size()));
          routine.m_Prefix = count;
        }
        return true;
      }
      return false;
    }
    default: {  // a field nested one level deeper
      Field wrapper;
      wrapper.m_Name = field.m_Name;
      wrapper.m_Type = kTypeObject;
      wrapper.m_Nested = true;
      wrapper.m_Object.m_Fields.push_back(field);
      field = std::move(wrapper);
      return true;
    }
  }
}

inline std::size_t Mutate(std::uint8_t* data, std::size_t size,
                          std::size_t max_size, unsigned int seed) {
  Random random(seed);
  if (random() % 2 == 0 || size < kHeaderSize + kChecksumSize) {
    return LLVMFuzzerMutate(data, size, max_size);
  }
  const std::string in(reinterpret_cast<const char*>(data), size);
  Object root;
  std::size_t at = kHeaderSize;
  const std::size_t end = size - kChecksumSize;
  if (!ParseObject(in, at, end, 0, &root) || at != end) {
    return LLVMFuzzerMutate(data, size, max_size);
  }
  const int changes = 1 + static_cast<int>(random() % 3);
  for (int i = 0; i < changes; ++i) (void)MutateTree(root, max_size, random);
  std::string out = in.substr(0, kHeaderSize);
  WriteObject(root, out);
  const std::uint32_t crc = velmaris::crc32c::Value(out.data(), out.size());
  PutU32(out, crc);
  if (out.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
  std::memcpy(data, out.data(), out.size());
  return out.size();
}

}  // namespace method_mutator

#if !defined(VELMARIS_FUZZ_BYTES_ONLY)
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size,
                                               unsigned int seed) {
  return method_mutator::Mutate(data, size, max_size, seed);
}
#endif  // !VELMARIS_FUZZ_BYTES_ONLY

#endif  // FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION

#endif  // VELMARIS_FUZZ_METHOD_MUTATOR_H_
