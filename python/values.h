// Python values to and from the 32-bit members of a method, with the
// library's own types and no silent change of a value but the one the
// stored form forces.
//
// - Ints: a Python int, or anything that is an exact integer by
//   __index__ (numpy integers, bool); a float is refused with TypeError,
//   and a value outside -2147483648 to 2147483647 with OverflowError.
// - Floats: a Python int or float, or anything with __float__ (numpy
//   floats); the value becomes the nearest 32-bit float, as the library
//   stores it. A finite value that rounds beyond the 32-bit range is
//   refused with OverflowError; NaN and the infinities are kept. A float
//   reads back as the shortest decimal that names the stored value (0.3,
//   not 0.30000001192092896), which assigns back to the same 32 bits.
// - Texts: bytes are stored as given; a str is encoded in the host code
//   page (Windows-1252, the five bytes it leaves undefined as the C1
//   controls of the same value, so that every byte string reads back as a
//   str and is stored again unchanged). A character the code page cannot
//   hold is refused with UnicodeEncodeError naming it.
//
// Every error names the member (`name`) it was meant for. Call with the
// GIL held.
#ifndef VELMARIS_PYTHON_VALUES_H_
#define VELMARIS_PYTHON_VALUES_H_

#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>

namespace velmaris_python {

int ToInt32(pybind11::handle value, const char* name);
float ToFloat32(pybind11::handle value, const char* name);
std::string ToText(pybind11::handle value, const char* name);

// The Python float that the shortest decimal of `value` reads as.
pybind11::float_ FloatObject(float value);
pybind11::str TextObject(const std::string& bytes);
// A path as the file system's bytes: str (encoded as os.fsencode does),
// bytes or os.PathLike.
std::string PathBytes(pybind11::handle path);
// Bytes-like objects (bytes, bytearray, memoryview) as one string (see
// BufferView for what is taken).
std::string BufferBytes(pybind11::handle data, const char* name);

// The bytes of a bytes-like object where they are, held for the scope
// (with the GIL held, so that nothing changes them meanwhile). The same
// objects as BufferBytes, with the same error for any other; a buffer whose
// bytes are not in one piece raises BufferError.
class BufferView {
 public:
  BufferView(pybind11::handle data, const char* name);
  BufferView(const BufferView&) = delete;
  BufferView& operator=(const BufferView&) = delete;
  ~BufferView();

  const unsigned char* Data() const { return m_Data; }
  std::size_t Size() const { return m_Size; }

 private:
  Py_buffer m_Buffer{};
  bool m_Held = false;
  const unsigned char* m_Data = nullptr;
  std::size_t m_Size = 0;
};

}  // namespace velmaris_python

#endif  // VELMARIS_PYTHON_VALUES_H_
