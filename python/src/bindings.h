// The parts of the _pxkt extension module, each adding its names to the module.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "frame.h"

namespace pxkt_python {

void BindEnums(pybind11::module_& m);
void BindFrame(pybind11::module_& m);
void BindFiles(pybind11::module_& m);
void BindInspect(pybind11::module_& m);
void BindStreams(pybind11::module_& m);

// "1920x1080 rgb_8bpc_Packed_RGB_LSB": how messages name a frame.
std::string NameOf(const PXKT_Image& image);

// "; the frame holds N bytes but its format needs M" when the buffer differs, else "".
std::string SizeNote(const PXKT_Image& image);

}  // namespace pxkt_python
