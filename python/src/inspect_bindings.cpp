// Patterns, comparison and the list of registered conversions.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "api/process_registries.h"
#include "arguments.h"
#include "bindings.h"
#include "errors.h"

namespace py = pybind11;

namespace pxkt_python {

namespace {

// Used together, and only when the descriptor leaves both width and height at 0.
constexpr uint32_t kDefaultWidth = 1920;
constexpr uint32_t kDefaultHeight = 1080;

// The match is exact, so 'Bars' is refused like any unknown name.
uint32_t PatternNumber(const std::string& name) {
  if (name == "ramps") return Pattern::Ramps;
  if (name == "bars") return Pattern::ColourBars;
  throw py::value_error("the pattern is 'ramps' or 'bars', not '" + name + "'");
}

// Allocates a frame in the requested format and lets the library draw into it.
std::unique_ptr<OwnedFrame> MakePattern(const std::string& name, const std::string& descriptor,
                                        bool threeTap) {
  // Checked first, so a wrong name fails before any memory is allocated.
  const uint32_t pattern = PatternNumber(name);
  PXKT_ImageParameters params = ParseDescriptor(descriptor);
  // If only one of the two is 0, no default is filled in and AllocateFrame refuses the frame.
  if (params.width == 0 && params.height == 0) {
    params.width = kDefaultWidth;
    params.height = kDefaultHeight;
  }
  auto frame = std::make_unique<OwnedFrame>();
  AllocateFrame(params, *frame);
  int32_t rc = 0;
  {
    py::gil_scoped_release unlocked;
    // Runs without the GIL, so the result code is kept and turned into an exception after the
    // block.
    rc = threeTap ? PXKT_GeneratePattern_3Tap(&frame->image, pattern)
                  : PXKT_GeneratePattern(&frame->image, pattern);
  }
  if (rc != PxktResult::kOk) {
    RaiseCode(Call::Pattern, rc,
              "pattern " + name + " as " + NameOf(frame->image) + (threeTap ? " (3-tap)" : ""));
  }
  return frame;
}

// One record serves both ways: the tolerance goes in with it, and the library writes the counts
// into it. It must be zeroed and its tolerance set before the call.
CompareInfo Compare(const OwnedFrame& a, const OwnedFrame& b, const py::object& tolerance) {
  CompareInfo info{};
  info.tolerance = static_cast<uint32_t>(RangedArg(tolerance, "tolerance", 0, UINT32_MAX));
  int32_t rc = 0;
  {
    py::gil_scoped_release unlocked;
    rc = PXKT_CompareImages(&a.image, &b.image, &info);
  }
  if (rc != PxktResult::kOk) {
    RaiseCode(Call::Compare, rc, "compare " + NameOf(a.image) + " with " + NameOf(b.image));
  }
  return info;
}

// Expands a registry key into full parameters so that FormatDescriptorOf can name it. The
// arguments go by position and must stay in MakeKey's order.
PXKT_ImageParameters ParametersOf(const pxkt::FormatKey& key) {
  return pxkt::MakeKey(key.bitsPerComponent, key.colorFormat, key.sampling, key.packing, key.order,
                       key.alignment);
}

std::vector<std::pair<std::string, std::string>> Formats() {
  // The set sorts the pairs by source and then destination, and it folds together keys that come
  // out as the same text.
  std::set<std::pair<std::string, std::string>> pairs;
  // The loop and the returned vector use C++ strings only. pybind11 builds the Python list after
  // the return, when the GIL is held again.
  py::gil_scoped_release unlocked;
  for (const pxkt::FormatKeyPair& pair : pxkt::ConversionRegistry().ConversionKeys()) {
    std::string source = FormatDescriptorOf(ParametersOf(pair.source));
    std::string destination = FormatDescriptorOf(ParametersOf(pair.destination));
    // Keys without a descriptor (the any-format alignment changers) cannot be named here.
    if (!source.empty() && !destination.empty()) pairs.emplace(source, destination);
  }
  return {pairs.begin(), pairs.end()};
}

// The names printed here repeat the attribute names in BindComparison, so a renamed attribute has
// to change in both places.
std::string ComparisonRepr(const CompareInfo& c) {
  return "pxkt.Comparison(tolerance=" + std::to_string(c.tolerance) +
         ", r_cr_mismatches=" + std::to_string(c.rCrMismatches) +
         ", g_y_mismatches=" + std::to_string(c.gYMismatches) +
         ", b_cb_mismatches=" + std::to_string(c.bCbMismatches) +
         ", total_mismatches=" + std::to_string(c.totalMismatches) +
         ", mismatched_pixels=" + std::to_string(c.mismatchedPixels) +
         ", max_difference=" + std::to_string(c.maxDifference) + ")";
}

// All fields are read-only in Python, and no constructor is bound: a Comparison comes from
// compare().
void BindComparison(py::module_& m) {
  py::class_<CompareInfo>(m, "Comparison",
                          "The counts of pxkt.compare: samples over the tolerance per channel "
                          "and in all, pixels with any sample over it, the largest difference.")
      .def_readonly("tolerance", &CompareInfo::tolerance)
      .def_readonly("r_cr_mismatches", &CompareInfo::rCrMismatches, "R (RGB) or Cr samples.")
      .def_readonly("g_y_mismatches", &CompareInfo::gYMismatches, "G (RGB) or Y samples.")
      .def_readonly("b_cb_mismatches", &CompareInfo::bCbMismatches, "B (RGB) or Cb samples.")
      .def_readonly("total_mismatches", &CompareInfo::totalMismatches)
      .def_readonly("mismatched_pixels", &CompareInfo::mismatchedPixels)
      .def_readonly("max_difference", &CompareInfo::maxDifference,
                    "The largest difference seen, over the tolerance or not.")
      .def("__repr__", &ComparisonRepr);
}

}  // namespace

// Adds the module-level functions. Their defaults in Python are plain drawing without the 3-tap
// filter, and a tolerance of 0, at which any difference counts as a mismatch.
void BindInspect(py::module_& m) {
  m.def("pattern", &MakePattern, py::arg("name"), py::arg("descriptor"),
        py::arg("three_tap") = false,
        "A new frame holding a test pattern: 'ramps' (RGB) or 'bars' (YCbCr), in the format "
        "the descriptor names; without a geometry the frame is 1920x1080.");
  // Comes before compare, because pybind11 writes signatures when a function is defined and can
  // show the Python class name only for a registered type.
  BindComparison(m);
  m.def("compare", &Compare, py::arg("a"), py::arg("b"), py::arg("tolerance") = 0,
        "Compares two frames of equal geometry channel by channel; a sample mismatches when it "
        "differs by more than `tolerance`. Frames of different depths compare at the smaller.");
  m.def("formats", &Formats,
        "Every registered conversion as (source, destination) descriptors without geometry "
        "and colorimetry, sorted.");
}

}  // namespace pxkt_python
