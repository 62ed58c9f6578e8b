// pxkt.Frame: construction, attributes, numpy views and conversions.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstring>
#include <memory>
#include <vector>

#include "arguments.h"
#include "bindings.h"
#include "errors.h"

namespace py = pybind11;

namespace pxkt_python {

namespace {

using FramePtr = std::unique_ptr<OwnedFrame>;

// Builds a frame from the descriptor and the optional arguments. The geometry must be complete
// before AllocateFrame runs, because the buffer size follows from it.
FramePtr NewFrame(const std::string& descriptor, const py::object& width,
                  const py::object& height) {
  PXKT_ImageParameters params = ParseDescriptor(descriptor);
  // Each argument overrides the descriptor on its own: a 1920x1080 descriptor with width=1280
  // gives 1280x1080.
  if (!width.is_none()) params.width = GeometryArg(width, "width");
  if (!height.is_none()) params.height = GeometryArg(height, "height");
  if (params.width == 0 || params.height == 0) {
    RaiseDescriptor("descriptor '" + descriptor +
                    "' has no geometry: give it as 1920x1080_... or as width= and height=");
  }
  auto frame = std::make_unique<OwnedFrame>();
  AllocateFrame(params, *frame);
  return frame;
}

// Any size other than 1 is taken as two bytes. That holds because NaturalLayout turns away depths
// above 16 bits and the raw fallback uses units of 1.
py::dtype UnitType(size_t unitBytes) {
  return unitBytes == 1 ? py::dtype::of<uint8_t>() : py::dtype::of<uint16_t>();
}

// pybind11 takes signed extents, while PlaneView stores unsigned ones.
std::vector<py::ssize_t> Shape(const PlaneView& plane) {
  return std::vector<py::ssize_t>(plane.shape.begin(), plane.shape.end());
}

// Views on the frame's buffer; each holds a reference to the frame, so the buffer lives as
// long as any view does.
py::object ArrayOf(const py::object& self) {
  const OwnedFrame& frame = self.cast<const OwnedFrame&>();
  const ViewLayout layout = LayoutOf(frame.image);
  py::list views;
  for (const PlaneView& plane : layout.planes) {
    // Empty strides let pybind11 derive contiguous row-major strides from the shape. Passing self
    // as the base makes it wrap the memory; without a base it would copy the data.
    views.append(py::array(UnitType(layout.unitBytes), Shape(plane), {},
                           frame.image.data + plane.offset, self));
  }
  // The Python type follows the layout: a planar format gives a tuple, and everything else gives
  // its single array.
  if (layout.planar) return py::tuple(views);
  return views[0];
}

// Writes a shape as Python prints a tuple: (1080, 1920, 3), or (24,) with the trailing comma for
// one extent.
std::string ShapeText(const std::vector<py::ssize_t>& shape) {
  std::string text = "(";
  for (size_t i = 0; i < shape.size(); ++i) {
    text += (i == 0 ? "" : ", ") + std::to_string(shape[i]);
  }
  return text + (shape.size() == 1 ? ",)" : ")");
}

// Normalises the input to a list of arrays. A tuple or list is read as a sequence of planes, so
// nested lists of numbers are not taken as one image. The result can be empty, which FromArray has
// to check before it uses the first plane.
std::vector<py::array> InputPlanes(const py::object& input) {
  std::vector<py::object> items;
  if (py::isinstance<py::tuple>(input) || py::isinstance<py::list>(input)) {
    // The loop's handles own nothing, so each item takes its own reference before it is stored.
    for (const py::handle item : input) items.push_back(py::reinterpret_borrow<py::object>(item));
  } else {
    items.push_back(input);
  }
  std::vector<py::array> planes;
  for (const py::object& item : items) {
    // ensure() clears the Python error and returns an empty handle when the conversion fails,
    // hence the test that follows.
    py::array plane = py::array::ensure(item);
    if (!plane) throw py::type_error("from_array takes numpy arrays, or a tuple of them");
    // Only the kind is checked at this point. The item size depends on the format and waits for
    // CheckPlane.
    if (plane.dtype().kind() != 'u') {
      throw py::type_error("from_array takes arrays of uint8 or uint16, not dtype " +
                           plane.dtype().attr("name").cast<std::string>());
    }
    planes.push_back(plane);
  }
  return planes;
}

// Geometry from the first plane, (height, width, ...), checked against the descriptor's.
void TakeGeometry(const py::array& first, const std::string& descriptor,
                  PXKT_ImageParameters& params) {
  const bool given = params.width != 0 || params.height != 0;
  // A flat array of bytes says nothing about width and height, so the descriptor must supply them.
  // CheckPlane compares its length with the layout later.
  if (first.ndim() < 2) {
    if (!given) {
      RaiseDescriptor("descriptor '" + descriptor +
                      "' needs a geometry for a one-dimensional array of bytes");
    }
    return;
  }
  // numpy puts rows first, so a shape of (1080, 1920, 3) means 1920x1080. With planar input the
  // first plane is luma, which has the full frame size.
  const py::ssize_t h = first.shape(0);
  const py::ssize_t w = first.shape(1);
  // Must come before the casts below, which would otherwise cut large extents down to 32 bits.
  if (h > UINT32_MAX || w > UINT32_MAX) throw py::value_error("the array is too large");
  if (given && (params.width != w || params.height != h)) {
    throw py::value_error("the array is " + std::to_string(w) + "x" + std::to_string(h) +
                          " pixels but the descriptor says " + std::to_string(params.width) + "x" +
                          std::to_string(params.height));
  }
  params.width = static_cast<uint32_t>(w);
  params.height = static_cast<uint32_t>(h);
}

// Demands the exact dtype and shape that array() would give and converts nothing: a uint16 array
// for a uint8 format is refused, not narrowed.
void CheckPlane(const py::array& plane, size_t index, const ViewLayout& layout,
                const std::vector<py::ssize_t>& shape) {
  const py::dtype type = plane.dtype();
  const std::string order = py::str(type.attr("byteorder"));
  // FromArray copies words as they lie in memory, so a big-endian '>' array would arrive
  // byte-swapped. numpy reports '|' for single-byte types, which have no byte order.
  const bool native = order == "=" || order == "|" || order == "<";
  const std::string wanted = layout.unitBytes == 1 ? "uint8" : "uint16";
  const std::string which = layout.planes.size() > 1 ? "plane " + std::to_string(index) : "array";
  if (type.kind() != 'u' || static_cast<size_t>(type.itemsize()) != layout.unitBytes || !native) {
    throw py::type_error("the " + which + " has dtype " + type.attr("name").cast<std::string>() +
                         "; this format takes " + wanted);
  }
  const std::vector<py::ssize_t> got(plane.shape(), plane.shape() + plane.ndim());
  if (got != shape) {
    throw py::value_error("the " + which + " has shape " + ShapeText(got) + "; this format takes " +
                          ShapeText(shape));
  }
}

// The frame is allocated before the planes are checked, because LayoutOf needs the real image to
// say which shapes the input must have. When a check throws, the unique_ptr frees the unused
// frame.
FramePtr FromArray(const py::object& input, const std::string& descriptor) {
  PXKT_ImageParameters params = ParseDescriptor(descriptor);
  std::vector<py::array> planes = InputPlanes(input);
  if (planes.empty()) throw py::value_error("from_array got an empty tuple of planes");
  TakeGeometry(planes[0], descriptor, params);
  auto frame = std::make_unique<OwnedFrame>();
  AllocateFrame(params, *frame);
  const ViewLayout layout = LayoutOf(frame->image);
  // InputPlanes hides whether the array came alone or in a sequence, so the input is looked at
  // again. A one-element list is refused for a packed format.
  const bool sequence = py::isinstance<py::tuple>(input) || py::isinstance<py::list>(input);
  if (sequence != layout.planar || planes.size() != layout.planes.size()) {
    throw py::value_error(layout.planar ? "this format takes a tuple of " +
                                              std::to_string(layout.planes.size()) + " planes"
                                        : "this format takes one array, not a tuple of planes");
  }
  for (size_t i = 0; i < planes.size(); ++i) {
    CheckPlane(planes[i], i, layout, Shape(layout.planes[i]));
    // A transposed or sliced array has gaps or another element order, and a flat copy needs
    // contiguous rows. Such input is replaced by a contiguous copy, which stays alive in planes
    // until the memcpy.
    planes[i] = py::array::ensure(planes[i], py::array::c_style);
  }
  // Declared after planes and so destroyed before it: the GIL is held again when the array
  // references are dropped.
  py::gil_scoped_release unlocked;
  for (size_t i = 0; i < planes.size(); ++i) {
    // Each copy fits: CheckPlane fixed the shape and unit size, and LayoutOf made sure that the
    // last plane ends inside the buffer.
    std::memcpy(frame->image.data + layout.planes[i].offset, planes[i].data(), planes[i].nbytes());
  }
  return frame;
}

// The destination is allocated in full before the library is called, and it is freed again if the
// conversion fails.
FramePtr Convert(const OwnedFrame& source, const std::string& to, bool threeTap) {
  PXKT_ImageParameters params = ParseDescriptor(to);
  // The source's geometry is taken only when the descriptor gives neither number. With just one of
  // them 0, AllocateFrame refuses the frame as having no area.
  if (params.width == 0 && params.height == 0) {
    params.width = source.image.width;
    params.height = source.image.height;
  }
  auto destination = std::make_unique<OwnedFrame>();
  AllocateFrame(params, *destination);
  int32_t rc = 0;
  {
    py::gil_scoped_release unlocked;
    rc = threeTap ? PXKT_Convert_3Tap(&source.image, &destination->image)
                  : PXKT_Convert(&source.image, &destination->image);
  }
  if (rc != PxktResult::kOk) {
    // SizeNote adds to the message when the source buffer's size is not what its format needs.
    RaiseCode(threeTap ? Call::Convert3Tap : Call::Convert, rc,
              "convert " + NameOf(source.image) + " to " + NameOf(destination->image) +
                  SizeNote(source.image));
  }
  return destination;
}

// Unlike the conversions, this library call returns a buffer of its own, so AllocateFrame is not
// used and the frame takes that buffer over.
FramePtr ChangeAlign(const OwnedFrame& source) {
  uint8_t* buffer = nullptr;
  {
    py::gil_scoped_release unlocked;
    buffer = PXKT_ChangeAlign(&source.image);
  }
  if (buffer == nullptr) {
    RaiseMessage("change_align " + NameOf(source.image) +
                 ": the library changes the alignment of MSB or LSB frames of 6, 8, 10, 12 or "
                 "16 bits only");
  }
  auto frame = std::make_unique<OwnedFrame>();
  // The cast copies only the parameter part of the image. Copying the whole image would bring in
  // the source's data pointer too, and two frames would then free one buffer.
  static_cast<PXKT_ImageParameters&>(frame->image) = source.image;
  // The library moves MSB frames to LSB and every other alignment to MSB.
  frame->image.alignment =
      source.image.alignment == Alignment::MSB ? Alignment::LSB : Alignment::MSB;
  // From here the frame owns the buffer, and its destructor releases it.
  frame->image.data = buffer;
  frame->image.size = source.image.size;
  return frame;
}

// The coordinates only have to fit in 32 signed bits here. Whether they lie inside the frame is
// the library's decision, reported through its return code.
py::tuple Pixel(const OwnedFrame& frame, const py::object& line, const py::object& column) {
  const auto l = static_cast<int32_t>(RangedArg(line, "line", INT32_MIN, INT32_MAX));
  const auto c = static_cast<int32_t>(RangedArg(column, "column", INT32_MIN, INT32_MAX));
  PixelData pixel{};
  const int32_t rc = PXKT_GetPixelData(&frame.image, &pixel, l, c);
  if (rc != PxktResult::kOk) {
    RaiseCode(
        Call::Pixel, rc,
        "pixel (" + std::to_string(l) + ", " + std::to_string(c) + ") of " + NameOf(frame.image));
  }
  return py::make_tuple(pixel.components[0], pixel.components[1], pixel.components[2]);
}

py::tuple Crc16(const OwnedFrame& frame) {
  PXKT_CRC16 crc{};
  int32_t rc = 0;
  {
    py::gil_scoped_release unlocked;
    rc = PXKT_CalculateCRC16(&frame.image, &crc);
  }
  if (rc != PxktResult::kOk) {
    RaiseCode(Call::Crc16, rc, "crc16 of " + NameOf(frame.image) + SizeNote(frame.image));
  }
  return py::make_tuple(crc.rCr, crc.gY, crc.bCb);
}

// The status travels apart from the checksum, so every 32-bit value, 0 included, can be a valid
// result.
uint32_t Crc32c(const OwnedFrame& frame) {
  uint32_t crc = 0;
  int32_t rc = 0;
  {
    py::gil_scoped_release unlocked;
    rc = PXKT_CalculateCRCFast(&frame.image, &crc);
  }
  if (rc != PxktResult::kOk) RaiseCode(Call::Crc32c, rc, "crc32c of " + NameOf(frame.image));
  return crc;
}

// Looks the Python enum class up by name at each read, then calls it with the stored number. A
// misspelt type name therefore shows only when the attribute is read, not when the module is
// loaded.
py::object EnumValue(const char* type, uint32_t value) {
  return py::module_::import("pxkt._pxkt").attr(type)(value);
}

// The field is a template argument, so the getter captures nothing but the type pointer. That
// pointer must outlive the class, which string literals do.
template <uint32_t PXKT_ImageParameters::*Field>
void DefEnum(py::class_<OwnedFrame>& c, const char* name, const char* type, const char* doc) {
  c.def_property_readonly(
      name, [type](const OwnedFrame& f) { return EnumValue(type, f.image.*Field); }, doc);
}

// Whatever decides the buffer's size or shape is read-only. Changing the width of a live frame,
// for example, would make LayoutOf describe the same bytes in another shape.
void DefAttributes(py::class_<OwnedFrame>& c) {
  c.def_property_readonly(
      "width", [](const OwnedFrame& f) { return f.image.width; }, "Pixels per line.");
  c.def_property_readonly(
      "height", [](const OwnedFrame& f) { return f.image.height; }, "Lines.");
  c.def_property_readonly(
      "bits", [](const OwnedFrame& f) { return f.image.bitsPerComponent; },
      "Significant bits of one component.");
  DefEnum<&PXKT_ImageParameters::colorFormat>(c, "color_format", "ColorFormat",
                                              "What the frame holds (ColorFormat).");
  DefEnum<&PXKT_ImageParameters::sampling>(c, "sampling", "Sampling", "Chroma subsampling.");
  DefEnum<&PXKT_ImageParameters::packing>(c, "packing", "Packing", "Packed or planar.");
  DefEnum<&PXKT_ImageParameters::order>(c, "order", "PixelOrder", "The buffer layout.");
  DefEnum<&PXKT_ImageParameters::alignment>(c, "alignment", "Alignment", "MSB or LSB.");
  c.def_property(
      "colorimetry",
      [](const OwnedFrame& f) { return EnumValue("Colorimetry", f.image.colorimetry); },
      [](OwnedFrame& f, const py::object& v) {
        f.image.colorimetry = static_cast<uint32_t>(RangedArg(v, "colorimetry", 0, UINT32_MAX));
      },
      "Colorimetry of RGB/YCbCr arithmetic; settable, since the buffer does not depend on it "
      "(raw file names carry none for RGB frames).");
  c.def_property(
      "full_range", [](const OwnedFrame& f) { return f.image.fullRange != 0; },
      [](OwnedFrame& f, bool v) { f.image.fullRange = v ? 1 : 0; },
      "True for full-range YCbCr codes, False for limited (studio) range; settable.");
  c.def_property_readonly(
      "size", [](const OwnedFrame& f) { return f.image.size; }, "Bytes in the buffer.");
  c.def_property_readonly(
      "descriptor", [](const OwnedFrame& f) { return DescriptorOf(f.image); },
      "The library's file-name descriptor, e.g. 1920x1080_rgb_8bpc_Packed_RGB_LSB.");
}

// array is bound to a function taking the Python object itself, because the views need it as their
// base. The functions that make frames return a unique_ptr, which hands ownership to Python.
void DefMethods(py::class_<OwnedFrame>& c) {
  c.def("array", &ArrayOf,
        "Zero-copy numpy view of the buffer: (H, W, C) uint8/uint16 for packed RGB and YCbCr "
        "(C is 3, 4 for RGBA/BGRA, 2 for CbY0CrY1 4:2:2), a tuple of 2-D planes (Y, Cb, Cr) "
        "for planar YCbCr, (H, W) for plain raw and Y-only frames, else the raw bytes as "
        "(size,) uint8. Views keep the frame alive.");
  c.def_static("from_array", &FromArray, py::arg("array"), py::arg("descriptor"),
               "A new frame holding a copy of `array` (or a tuple of planes), which must have "
               "the shape and dtype array() gives for the descriptor; the geometry comes from "
               "the array when the descriptor has none.");
  c.def("convert", &Convert, py::arg("to"), py::arg("three_tap") = false,
        "A new frame in the format the descriptor `to` names (geometry optional), converted "
        "by the library; three_tap filters planar 4:4:4 chroma to 4:2:2 or 4:2:0.");
  c.def("change_align", &ChangeAlign,
        "A new frame whose storage words moved between MSB and LSB alignment.");
  c.def("pixel", &Pixel, py::arg("line"), py::arg("column"),
        "The pixel's components at the frame's depth: (R, G, B) for RGB, (Cr, Cb, Y) for "
        "YCbCr, the sample three times for raw and Y-only frames.");
  c.def("crc16", &Crc16, "Per-component CRC-16 (rCr, gY, bCb) as test equipment reports it.");
  c.def("crc32c", &Crc32c, "CRC-32C of the whole buffer.");
}

std::string Repr(const OwnedFrame& f) {
  // DescriptorOf is empty when the library has no descriptor for the parameters; NameOf then still
  // gives the geometry.
  const std::string descriptor = DescriptorOf(f.image);
  return "pxkt.Frame('" + (descriptor.empty() ? NameOf(f.image) : descriptor) +
         "', size=" + std::to_string(f.image.size) + ")";
}

}  // namespace

void BindFrame(py::module_& m) {
  py::class_<OwnedFrame> c(m, "Frame",
                           "A frame whose buffer the pxkt library allocated.\n\n"
                           "Frame(descriptor, width=None, height=None) allocates a zero-filled "
                           "frame in the format the descriptor names, in the grammar of frame "
                           "file names (1920x1080_yuv422_10bpc_BT709_Packed_CbY0CrY1_LSB); the "
                           "geometry may be left out of the descriptor and given apart.");
  // The factory's unique_ptr matches the class's default holder, so Python takes the frame over
  // without a copy. None for width or height keeps the descriptor's number.
  c.def(py::init(&NewFrame), py::arg("descriptor"), py::arg("width") = py::none(),
        py::arg("height") = py::none());
  DefAttributes(c);
  DefMethods(c);
  c.def("__repr__", &Repr);
}

}  // namespace pxkt_python
