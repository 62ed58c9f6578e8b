/*
 * Turns result codes and messages into Python exceptions. CodeText picks the wording for a code,
 * preferring a row written for the call in progress over the general meaning. The Raise functions
 * then build an exception object through the Python module pxkt._errors and pass it to
 * RaiseInstance, which leaves C++ by throwing. Since Python objects are created on the way, the
 * GIL must be held for raising, while CodeText works on C++ data alone.
 */
#include "errors.h"

#include <pybind11/pybind11.h>

#include "pxkt.h"

namespace py = pybind11;

namespace pxkt_python {

namespace {

// One row of the table below, keyed by call and code together; the text has to outlive the table,
// which string literals do.
struct CallMeaning {
  Call call;
  int32_t code;
  const char* text;
};

// Where a code means something narrower for one call than in general.
const CallMeaning kCallMeanings[] = {
    {Call::Allocate, PxktResult::kErrMismatch,
     "frames hold at most 2^32 - 1 pixels and under 2 GiB, in a format with a buffer layout"},
    {Call::Convert, PxktResult::kErrNotRegistered,
     "nothing is registered for this format pair; pxkt.formats() lists what is"},
    {Call::Convert, PxktResult::kErrMismatch,
     "the frames do not fit each other: the geometries differ (conversions do not scale), a "
     "parameter is invalid, or a YCbCr side lacks the colorimetry a change to or from RGB needs"},
    {Call::Convert, PxktResult::kErrFailed,
     "the conversion failed: the source buffer is shorter than its format needs"},
    {Call::Convert3Tap, PxktResult::kErrNotRegistered,
     "the 3-tap filter converts planar YCbCr 4:4:4 to planar YCbCr 4:2:2 or 4:2:0 only"},
    {Call::Convert3Tap, PxktResult::kErrMismatch,
     "the frames do not fit each other: the geometries differ or a parameter is invalid"},
    {Call::Convert3Tap, PxktResult::kErrFailed,
     "the conversion failed: the source buffer is shorter than its format needs"},
    {Call::Pixel, PxktResult::kErrHasBuffer, "the pixel lies beyond the frame's buffer"},
    {Call::Pixel, PxktResult::kErrNotRegistered, "no pixel reader is registered for this format"},
    {Call::Pixel, PxktResult::kErrMismatch,
     "the line or column lies outside the frame, or beyond its buffer"},
    {Call::Compare, PxktResult::kErrNotRegistered,
     "no comparer is registered for the first frame's format"},
    {Call::Compare, PxktResult::kErrMismatch,
     "the frames differ in width, height, sampling or packing, or a buffer is short"},
    {Call::Crc16, PxktResult::kErrNotRegistered, "no checksum is registered for this format"},
    {Call::Crc16, PxktResult::kErrMismatch,
     "the buffer size differs from the size the frame's format requires"},
    {Call::Pattern, PxktResult::kErrFailed,
     "the pattern cannot be drawn in this format: ramps draw RGB frames of 6, 8, 10, 12 or 16 "
     "bits, bars YCbCr frames of 8, 10, 12 or 16 bits with BT601 or BT709 (4:2:2 and 4:2:0 "
     "through planar YCbCr)"},
    {Call::Pattern, PxktResult::kErrUnsupported, "unknown pattern"},
    {Call::Load, PxktResult::kErrHasBuffer, "the file cannot be read as a PPM image"},
    {Call::Load, PxktResult::kErrNullArgument, "the path is empty or the file is empty"},
    {Call::Load, PxktResult::kErrMismatch,
     "the name carries no valid descriptor such as frame[1920x1080_rgb_8bpc_Packed_RGB_LSB].bin, "
     "or the file cannot be opened (it is missing, unreadable, or not a regular file)"},
    {Call::Save, PxktResult::kErrHasBuffer, "the file cannot be created or written"},
    {Call::Save, PxktResult::kErrNullArgument, "the frame has no buffer or no area"},
    {Call::Save, PxktResult::kErrNotRegistered,
     "nothing converts this format to the RGB the picture file holds"},
    {Call::Save, PxktResult::kErrUnsupported,
     "the file type is unknown, or the library has no descriptor for this format"},
    {Call::Save, PxktResult::kErrMismatch,
     "encrypt needs a container key (pxkt.set_container_key) and writes raw frames only, not "
     "BMP or PPM files"},
    {Call::ContainerKey, PxktResult::kErrMismatch, "the container key must be 32 bytes"},
};

// The fallback wording, broad enough for every call that can return the code. The success code has
// no case here, so it would read as unknown, like any unlisted number.
const char* GeneralMeaning(int32_t code) {
  switch (code) {
    case PxktResult::kErrHasBuffer:
      return "the frame already has a buffer, a pixel lies beyond the buffer, or a file cannot "
             "be created, written or read";
    case PxktResult::kErrNullArgument:
      return "a required buffer or name is missing, or the file is empty";
    case PxktResult::kErrNotRegistered:
      return "nothing is registered for this format or format pair";
    case PxktResult::kErrFailed:
      return "a conversion or generation step failed";
    case PxktResult::kErrUnsupported:
      return "unknown pattern or file type, or the file format cannot hold this frame";
    case PxktResult::kErrMismatch:
      return "the arguments do not fit each other";
  }
  return "an unknown result code";
}

// Imported when an error is raised, not when the extension loads; after the first time Python
// answers from its module cache.
py::object ErrorsModule() { return py::module_::import("pxkt._errors"); }

// Raises an exception object that already exists. Its own type is passed along, so a subclass
// chosen in Python is kept and an except clause for that subclass matches.
[[noreturn]] void RaiseInstance(const py::object& error) {
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
  // The constructor takes over the pending Python error, so PyErr_SetObject has to come first;
  // pybind11 hands the error back to Python at the binding's edge.
  throw py::error_already_set();
}

}  // namespace

// Calls without a row, such as ChangeAlign and Crc32c, keep the general text. For example,
// kErrNotRegistered reads "no checksum is registered for this format" under Crc16, but "nothing is
// registered for this format or format pair" under Crc32c.
std::string CodeText(Call call, int32_t code) {
  const char* text = GeneralMeaning(code);
  // The scan runs to the end, so a later row would win over an earlier one with the same pair; at
  // present no pair repeats.
  for (const CallMeaning& m : kCallMeanings) {
    if (m.call == call && m.code == code) text = m.text;
  }
  return std::to_string(code) + ": " + text;
}

// The Python function error_for receives the number as well as the finished text, so the choice of
// exception class is made there and not here.
void RaiseCode(Call call, int32_t code, const std::string& what) {
  RaiseInstance(ErrorsModule().attr("error_for")(code, what + ": " + CodeText(call, code)));
}

// Raised::RaiseIfSet ends here with the text of a caught C++ exception, which has no result code
// to explain.
void RaiseMessage(const std::string& message) {
  RaiseInstance(ErrorsModule().attr("Error")(message));
}

void RaiseDescriptor(const std::string& message) {
  RaiseInstance(ErrorsModule().attr("DescriptorError")(message));
}

}  // namespace pxkt_python
