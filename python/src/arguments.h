// Argument handling shared by the bindings: integers, paths and byte strings from Python.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

namespace pxkt_python {

// An integer (anything with __index__) as 64 bits; TypeError for other types, ValueError when
// it does not fit.
int64_t IntArg(const pybind11::handle& value, const char* name);

// An int in [low, high]; ValueError naming `name` and the range otherwise.
int64_t RangedArg(const pybind11::handle& value, const char* name, int64_t low, int64_t high);

// None as 0, else a number of pixels from 1 to 2^32 - 1.
uint32_t GeometryArg(const pybind11::handle& value, const char* name);

// A str, bytes or os.PathLike path as the bytes the file system sees.
std::string PathArg(const pybind11::handle& path);

// A file-system name back as str, as os.fsdecode gives it.
pybind11::str PathResult(const std::string& path);

// The bytes of any object with the buffer protocol (bytes, bytearray, memoryview, arrays).
std::string BytesArg(const pybind11::handle& value, const char* name);

}  // namespace pxkt_python
