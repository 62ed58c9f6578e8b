/*
 * Turns Python arguments into C++ values, reporting misuse as Python exceptions. Integers pass
 * from GeometryArg through RangedArg to IntArg, each outer step adding a rule. Paths and buffers
 * go through Python's os and builtins modules, so the GIL must be held.
 */
#include "arguments.h"

namespace py = pybind11;

namespace pxkt_python {

int64_t IntArg(const py::handle& value, const char* name) {
  // Anything with __index__ counts: ints, numpy integers, the pxkt enumerations.
  const py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!index) {
    // Drops the error PyNumber_Index left pending, since the TypeError below takes its place.
    PyErr_Clear();
    throw py::type_error(std::string(name) + " must be an int, not " +
                         py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>());
  }
  // Overflow is told by the flag, so a returned -1 is still a valid number.
  int overflow = 0;
  const long long result = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  if (overflow != 0) throw py::value_error(std::string(name) + " is out of range");
  return result;
}

int64_t RangedArg(const py::handle& value, const char* name, int64_t low, int64_t high) {
  const int64_t result = IntArg(value, name);
  if (result < low || result > high) {
    throw py::value_error(std::string(name) + " must lie in " + std::to_string(low) + " .. " +
                          std::to_string(high) + ", not " + std::to_string(result));
  }
  return result;
}

uint32_t GeometryArg(const py::handle& value, const char* name) {
  if (value.is_none()) return 0;
  // An explicit 0 is rejected, so 0 means None; checking before the cast keeps 2^32 from wrapping
  // to 0.
  return static_cast<uint32_t>(RangedArg(value, name, 1, UINT32_MAX));
}

std::string PathArg(const py::handle& path) {
  const py::bytes encoded = py::module_::import("os").attr("fsencode")(path);
  std::string result = encoded;
  // Callers pass c_str(), which would cut "a\0b" down to "a".
  if (result.find('\0') != std::string::npos) throw py::value_error("path has an embedded NUL");
  return result;
}

py::str PathResult(const std::string& path) {
  return py::module_::import("os").attr("fsdecode")(py::bytes(path));
}

std::string BytesArg(const py::handle& value, const char* name) {
  // Checked first because bytes(5) would yield five zero bytes.
  if (!PyObject_CheckBuffer(value.ptr())) {
    throw py::type_error(std::string(name) + " must be bytes-like (bytes, bytearray, memoryview)");
  }
  const py::bytes bytes = py::module_::import("builtins").attr("bytes")(value);
  return bytes;
}

}  // namespace pxkt_python
