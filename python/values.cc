/*
 * Converts between Python objects and the stored 32-bit numbers, Windows-1252 text and raw bytes.
 * Incoming numbers are checked in two steps: a wrong kind raises TypeError, a value that does not
 * fit raises OverflowError. Outgoing floats take the shortest decimal that keeps their bits. The
 * functions use Python's C API, so callers must hold the interpreter lock.
 */
#include "python/values.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "host/text/cp1252.h"

using velmaris::Cp1252Byte;
using velmaris::Cp1252ToUtf8;

namespace py = pybind11;

namespace velmaris_python {

namespace {

std::string TypeName(py::handle value) {
  return py::str(py::type::handle_of(value).attr("__name__"));
}

}  // namespace

int ToInt32(py::handle value, const char* name) {
  // A float that happens to be whole would be accepted by __index__-less
  // conversions elsewhere; here a float is a mistake of kind, never of
  // value.
  if (PyFloat_Check(value.ptr()) || !PyIndex_Check(value.ptr())) {
    throw py::type_error(std::string(name) + " takes an int, not " +
                         TypeName(value) + " (" +
                         std::string(py::repr(value)) + ")");
  }
  py::object index =
      py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!index) throw py::error_already_set();
  int overflow = 0;
  const long long number = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  // -1 can be a real value or an error, so the error flag decides. On overflow the call also
  // returns -1 but sets no error, which the next test catches.
  if (number == -1 && PyErr_Occurred()) throw py::error_already_set();
  if (overflow != 0 || number < std::numeric_limits<std::int32_t>::min() ||
      number > std::numeric_limits<std::int32_t>::max()) {
    PyErr_SetString(PyExc_OverflowError,
                    (std::string(name) + ": " + std::string(py::repr(index)) +
                     " is outside the 32-bit range of an int "
                     "(-2147483648 to 2147483647)")
                        .c_str());
    throw py::error_already_set();
  }
  return static_cast<int>(number);
}

float ToFloat32(py::handle value, const char* name) {
  PyObject* object = value.ptr();
  // Takes float, int and any type with __float__, but not one that has only __index__. The text
  // test below also refuses str and bytes subclasses that add __float__.
  const bool numeric = PyFloat_Check(object) || PyLong_Check(object) ||
                       (Py_TYPE(object)->tp_as_number != nullptr &&
                        Py_TYPE(object)->tp_as_number->nb_float != nullptr);
  if (!numeric || PyUnicode_Check(object) || PyBytes_Check(object)) {
    throw py::type_error(std::string(name) + " takes a float, not " +
                         TypeName(value) + " (" +
                         std::string(py::repr(value)) + ")");
  }
  const double number = PyFloat_AsDouble(object);
  if (number == -1.0 && PyErr_Occurred()) throw py::error_already_set();
  // Doubles from here up round to infinity as a 32-bit float (the midpoint
  // between the largest float and 2^128 rounds to even, which is 2^128).
  const double limit = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
  // Infinity and nan pass here; a caller that needs a finite number tests for it, as add() does.
  if (std::isfinite(number) && std::fabs(number) >= limit) {
    PyErr_SetString(PyExc_OverflowError,
                    (std::string(name) + ": " + std::string(py::repr(value)) +
                     " is outside the range of a 32-bit float")
                        .c_str());
    throw py::error_already_set();
  }
  return static_cast<float>(number);
}

std::string ToText(py::handle value, const char* name) {
  PyObject* object = value.ptr();
  if (PyBytes_Check(object)) {
    // Bytes go through unchanged, without a code page check.
    return std::string(PyBytes_AS_STRING(object),
                       static_cast<std::size_t>(PyBytes_GET_SIZE(object)));
  }
  if (!PyUnicode_Check(object)) {
    throw py::type_error(std::string(name) + " takes a str or bytes, not " +
                         TypeName(value));
  }
  const Py_ssize_t length = PyUnicode_GET_LENGTH(object);
  const int kind = PyUnicode_KIND(object);
  const void* data = PyUnicode_DATA(object);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(length));
  for (Py_ssize_t i = 0; i < length; ++i) {
    const Py_UCS4 code_point = PyUnicode_READ(kind, data, i);
    // One character gives one byte: the euro sign, U+20AC, becomes 0x80, while U+03A9 has none and
    // raises an error that names its position.
    const int byte = Cp1252Byte(static_cast<char32_t>(code_point));
    if (byte < 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(code_point));
      const std::string reason = std::string(name) + ": the character " + hex +
                                 " has no byte in the host code page "
                                 "(Windows-1252)";
      // Built by calling the class, since UnicodeEncodeError needs five arguments and not just a
      // message.
      py::object error = py::module_::import("builtins")
                             .attr("UnicodeEncodeError")(
                                 "cp1252", value, i, i + 1, reason);
      PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())),
                      error.ptr());
      throw py::error_already_set();
    }
    bytes += static_cast<char>(byte);
  }
  return bytes;
}

py::float_ FloatObject(float value) {
  if (std::isfinite(value)) {
    char text[64];
    // 0.1f is written as "0.1" and read back as the double 0.1, not 0.10000000149011612. The sign
    // is compared separately because -0.0 equals 0.0.
    const auto written = std::to_chars(text, text + sizeof text, value);
    double shortest = 0.0;
    const auto read = std::from_chars(text, written.ptr, shortest);
    // The shortest decimal may, in rare cases, sit so near the edge of the
    // float's rounding interval that the double it reads as rounds back to
    // a neighbour; the exact value is then the one that keeps the bits.
    if (written.ec == std::errc() && read.ec == std::errc() &&
        static_cast<float>(shortest) == value &&
        std::signbit(shortest) == std::signbit(value)) {
      return py::float_(shortest);
    }
  }
  // Also the way out for infinity and nan.
  return py::float_(static_cast<double>(value));
}

py::str TextObject(const std::string& bytes) {
  const std::string utf8 = Cp1252ToUtf8(bytes);
  return py::reinterpret_steal<py::str>(PyUnicode_DecodeUTF8(
      utf8.data(), static_cast<Py_ssize_t>(utf8.size()), "strict"));
}

std::string PathBytes(py::handle path) {
  // Paths take the file system's encoding, not Windows-1252; os.fsencode accepts str, bytes and
  // path objects.
  py::object encoded = py::module_::import("os").attr("fsencode")(path);
  return std::string(py::bytes(encoded));
}

std::string BufferBytes(py::handle data, const char* name) {
  // The view ends with this function, so the bytes are copied out first.
  const BufferView view(data, name);
  return std::string(reinterpret_cast<const char*>(view.Data()), view.Size());
}

// For bytes no reference is taken, so the caller must keep the object alive; other buffers are
// held until the destructor.
BufferView::BufferView(py::handle data, const char* name) {
  if (PyBytes_Check(data.ptr())) {
    m_Data = reinterpret_cast<const unsigned char*>(PyBytes_AS_STRING(data.ptr()));
    m_Size = static_cast<std::size_t>(PyBytes_GET_SIZE(data.ptr()));
    return;
  }
  if (!PyObject_CheckBuffer(data.ptr())) {
    throw py::type_error(std::string(name) + " takes bytes, not " +
                         TypeName(data));
  }
  if (PyObject_GetBuffer(data.ptr(), &m_Buffer, PyBUF_SIMPLE) != 0) {
    throw py::error_already_set();
  }
  // Set only once the buffer is acquired, so the destructor releases exactly what was taken.
  m_Held = true;
  m_Data = static_cast<const unsigned char*>(m_Buffer.buf);
  m_Size = static_cast<std::size_t>(m_Buffer.len);
}

BufferView::~BufferView() {
  if (m_Held) PyBuffer_Release(&m_Buffer);
}

}  // namespace velmaris_python
