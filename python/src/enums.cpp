/*
 * Publishes the library's numeric constants to Python as six enumeration classes. For each class,
 * BindEnums hands a list of names and numbers to the Enum template, which registers an empty C++
 * enum type under the Python name and fills it. The numbers come straight from the library header,
 * so Python and C++ agree on them without a second table of values.
 */
#include <pybind11/pybind11.h>

#include "bindings.h"

namespace py = pybind11;

namespace pxkt_python {

namespace {

// Typed mirrors of the header's enumerations, so Python sees names, not bare numbers.
enum class ColorFormatValue : uint32_t {};
// Each Python class needs a C++ type of its own, because pybind11 registers classes by type and
// refuses to register one twice.
enum class ColorimetryValue : uint32_t {};
enum class SamplingValue : uint32_t {};
enum class PackingValue : uint32_t {};
enum class OrderValue : uint32_t {};
enum class AlignmentValue : uint32_t {};

// E has no enumerators; its fixed uint32_t base is what lets the cast below carry any 32-bit
// value.
template <typename E>
py::enum_<E> Enum(py::module_& m, const char* name, const char* doc,
                  std::initializer_list<std::pair<const char*, uint32_t>> values) {
  // The arithmetic tag adds integer operators and comparison with plain ints to the Python class.
  py::enum_<E> e(m, name, doc, py::arithmetic());
  // Names within one list must differ, as pybind11 raises an error for a repeated name.
  for (const auto& [text, value] : values) e.value(text, static_cast<E>(value));
  return e;
}

}  // namespace

void BindEnums(py::module_& m) {
  Enum<ColorFormatValue>(m, "ColorFormat", "What a frame holds.",
                         {{"Unknown", ColorFormat::Unknown},
                          {"RGB", ColorFormat::RGB},
                          {"YCbCr", ColorFormat::YCbCr},
                          {"Raw", ColorFormat::Raw},
                          {"YOnly", ColorFormat::YOnly}});
  Enum<ColorimetryValue>(m, "Colorimetry", "The coefficients of RGB/YCbCr arithmetic.",
                         {{"Unknown", Colorimetry::Unknown},
                          {"BT601", Colorimetry::BT601},
                          {"BT709", Colorimetry::BT709},
                          {"BT2020", Colorimetry::BT2020}});
  Enum<SamplingValue>(m, "Sampling", "Chroma subsampling of YCbCr frames.",
                      {{"Unspecified", Sampling::Unspecified},
                       {"Sampling444", Sampling::Sampling444},
                       {"Sampling422", Sampling::Sampling422},
                       {"Sampling420", Sampling::Sampling420}});
  Enum<PackingValue>(m, "Packing", "Interleaved components or separate planes.",
                     {{"Unknown", Packing::Unknown},
                      {"Planar", Packing::Planar},
                      {"Packed", Packing::Packed},
                      {"DP1Lane", Packing::DP1Lane},
                      {"DP2Lane", Packing::DP2Lane},
                      {"DP4Lane", Packing::DP4Lane}});
  // The values are not exported to the module, so names stay under their class: PixelOrder.RGB and
  // ColorFormat.RGB are separate members, as are the several Unknowns.
  Enum<OrderValue>(m, "PixelOrder", "The buffer layout: a component order or a device layout.",
                   {{"Unknown", PixelOrder::Unknown},
                    {"QVATXHi", PixelOrder::QVATXHi},
                    {"QVATXLo", PixelOrder::QVATXLo},
                    {"QVARX", PixelOrder::QVARX},
                    {"RGB", PixelOrder::RGB},
                    {"RGBA", PixelOrder::RGBA},
                    {"BGR", PixelOrder::BGR},
                    {"BGRA", PixelOrder::BGRA},
                    {"YCbCr", PixelOrder::YCbCr},
                    {"CbYCr", PixelOrder::CbYCr},
                    {"CbY0CrY1", PixelOrder::CbY0CrY1},
                    {"PlainRaw", PixelOrder::PlainRaw},
                    {"YOnly", PixelOrder::YOnly},
                    {"TalvikRaw", PixelOrder::TalvikRaw}});
  Enum<AlignmentValue>(
      m, "Alignment", "Where a value sits inside its storage word.",
      {{"Unknown", Alignment::Unknown}, {"MSB", Alignment::MSB}, {"LSB", Alignment::LSB}});
}

}  // namespace pxkt_python
