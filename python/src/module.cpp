/*
 * Defines the Python extension module by running each group's binding function on it, and supplies
 * the two helpers that describe a frame in error messages.
 */
#include <pybind11/pybind11.h>

#include "bindings.h"

namespace pxkt_python {

std::string NameOf(const PXKT_Image& image) {
  return std::to_string(image.width) + "x" + std::to_string(image.height) + " " +
         FormatDescriptorOf(image);
}

std::string SizeNote(const PXKT_Image& image) {
  const int64_t required = PXKT_GetRequiredBufferSize(&image);
  // No note when the format has no defined size or the buffer matches it; the negative test also
  // guards the cast to unsigned.
  if (required < 0 || image.size == static_cast<uint64_t>(required)) return "";
  return "; the frame holds " + std::to_string(image.size) + " bytes but its format needs " +
         std::to_string(required);
}

}  // namespace pxkt_python

PYBIND11_MODULE(_pxkt, m) {
  m.doc() =
      "Uncompressed video frames as video test equipment produces and consumes them: convert, "
      "inspect, checksum, compare, draw test patterns, load and save frame files. Every result "
      "comes from the pxkt library.";
  pxkt_python::BindEnums(m);
  pxkt_python::BindFrame(m);
  pxkt_python::BindFiles(m);
  pxkt_python::BindInspect(m);
  pxkt_python::BindStreams(m);
}
