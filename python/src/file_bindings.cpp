// Frame files: pxkt.load, Frame.save and the container key.
#include <pybind11/pybind11.h>

#include <string.h>

#include <cctype>
#include <exception>
#include <memory>

#include "arguments.h"
#include "bindings.h"
#include "errors.h"

namespace py = pybind11;

namespace pxkt_python {

namespace {

// The suffix must be given in lower case, because only the text's characters are lowered.
bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  // Keeps the unsigned subtraction below from wrapping when the text is the shorter one.
  if (text.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
    // path bytes.
    const auto c = static_cast<unsigned char>(text[text.size() - suffix.size() + i]);
    if (std::tolower(c) != suffix[i]) return false;
  }
  return true;
}

size_t LastComponentStart(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// The frame is owned by the unique_ptr from the start, so either raise below destroys it before
// Python sees it.
std::unique_ptr<OwnedFrame> Load(const py::object& path) {
  const std::string name = PathArg(path);
  auto frame = std::make_unique<OwnedFrame>();
  int32_t rc = 0;
  Raised raised;
  {
    // Other Python threads can run during the file access, so nothing in this block may touch a
    // Python object. Exceptions are stored in `raised`, and raising waits until the block has
    // ended and the GIL is held again.
    py::gil_scoped_release unlocked;
    try {
      rc = PXKT_LoadFromFile(name.c_str(), &frame->image);
    } catch (const std::exception& e) {
      raised.Catch(e);
    }
  }
  // Comes before the code check, since rc is still 0 when the library threw.
  raised.RaiseIfSet();
  if (rc < 0) RaiseCode(Call::Load, rc, "load " + name);
  return frame;
}

// None and "" both mean that the path decides, where case is ignored: "A.BMP" gives bmp. An
// explicit type must be lower case, so "BMP" is refused.
uint32_t FileTypeOf(const std::string& path, const py::object& type) {
  std::string kind = type.is_none() ? "" : py::str(type).cast<std::string>();
  if (kind.empty()) {
    kind = EndsWithNoCase(path, ".bmp") ? "bmp" : EndsWithNoCase(path, ".ppm") ? "ppm" : "raw";
  }
  if (kind == "raw") return FileType::FileTypeRaw;
  if (kind == "bmp") return FileType::FileTypeBmp;
  if (kind == "ppm") return FileType::FileTypePpm;
  throw py::value_error("type must be 'raw', 'bmp' or 'ppm', not '" + kind + "'");
}

// The name the library writes, by its own naming rules for each file type.
std::string WrittenName(const std::string& path, const PXKT_Image& image, uint32_t fileType,
                        bool encrypt) {
  if (fileType == FileType::FileTypeBmp) {
    // Looks for ".bmp" anywhere in the path and in lower case only, so "a.bmp.old" is left as it
    // is.
    return path.size() >= 4 && path.find(".bmp") != std::string::npos ? path : path + ".bmp";
  }
  if (fileType == FileType::FileTypePpm) return EndsWithNoCase(path, ".ppm") ? path : path + ".ppm";
  std::string name = PXKT_GenerateFileName(path.c_str(), &image);
  if (!encrypt || name.empty()) return name;
  const size_t dot = name.find_last_of('.');
  // A dot counts as an extension only within the last component: "out/f.bin" becomes "out/f.binc",
  // while "out.d/f" has its dot at 3, before the component start at 6, and becomes "out.d/f.binc".
  if (dot != std::string::npos && dot >= LastComponentStart(name)) name.resize(dot);
  return name + ".binc";
}

// The library gets the caller's path and forms the final name itself; `written` is worked out
// separately, for the error message and the return value.
py::str Save(const OwnedFrame& frame, const py::object& path, const py::object& type,
             bool encrypt) {
  const std::string name = PathArg(path);
  const uint32_t fileType = FileTypeOf(name, type);
  const std::string written = WrittenName(name, frame.image, fileType, encrypt);
  int32_t rc = 0;
  Raised raised;
  {
    py::gil_scoped_release unlocked;
    try {
      rc = PXKT_SaveToFile(name.c_str(), &frame.image, fileType, encrypt ? 1 : 0);
    } catch (const std::exception& e) {
      raised.Catch(e);
    }
  }
  raised.RaiseIfSet();
  if (rc < 0) {
    RaiseCode(Call::Save, rc,
              "save " + NameOf(frame.image) + " as " + (written.empty() ? name : written) +
                  SizeNote(frame.image));
  }
  return PathResult(written);
}

// The length is not checked here; a wrong one comes back as a result code.
void SetContainerKey(const py::object& key) {
  std::string bytes = BytesArg(key, "key");
  const int32_t rc = PXKT_SetContainerKey(reinterpret_cast<const uint8_t*>(bytes.data()),
                                          static_cast<uint32_t>(bytes.size()));
  // The library keeps its own copy; this one is wiped so that only that copy remains.
  explicit_bzero(bytes.data(), bytes.size());
  // Tested after the wipe, so the failure path clears the bytes too. Wiping leaves the string's
  // size unchanged, so the message still gives the right length.
  if (rc != PxktResult::kOk) {
    RaiseCode(Call::ContainerKey, rc,
              "set_container_key with " + std::to_string(bytes.size()) + " bytes");
  }
}

}  // namespace

void BindFiles(py::module_& m) {
  m.def("load", &Load, py::arg("path"),
        "Loads a frame file: a raw frame whose name carries its descriptor "
        "(frame[1920x1080_rgb_8bpc_Packed_RGB_LSB].bin, .yuv), a .binc container (needs "
        "set_container_key) or a PPM image. Files are only read, so a read-only file loads.");
  // Frame must already be on the module, or this lookup raises. Borrowing the existing class adds
  // save to it without registering OwnedFrame a second time.
  auto frame = py::reinterpret_borrow<py::class_<OwnedFrame>>(m.attr("Frame"));
  frame.def("save", &Save, py::arg("path"), py::arg("type") = py::none(),
            py::arg("encrypt") = false,
            "Saves the frame and returns the path written. type 'raw' (the default unless the "
            "path ends in .bmp or .ppm) appends the descriptor and .bin unless the path carries "
            "one; encrypt writes a .binc container. 'bmp' and 'ppm' write RGB pictures, "
            "converting other formats first.");
  m.def("set_container_key", &SetContainerKey, py::arg("key"),
        "Sets the 32-byte key of the enciphered container (.binc) for this process.");
}

}  // namespace pxkt_python
