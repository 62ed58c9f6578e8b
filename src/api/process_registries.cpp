/*
 * Holds four separately built registries as function-local statics, each constructed on the first
 * call of its accessor; callers get a const reference to the shared instance and must not free it.
 */
#include "api/process_registries.h"

namespace pxkt {

const ConverterRegistry& ConversionRegistry() {
  static const ConverterRegistry registry = ConverterRegistry::Build();
  return registry;
}

const ConverterRegistry& PixelReaderRegistry() {
  static const ConverterRegistry registry = ConverterRegistry::Build();
  return registry;
}

const ConverterRegistry& ComparerRegistry() {
  static const ConverterRegistry registry = ConverterRegistry::Build();
  return registry;
}

const ConverterRegistry& PixelConverterRegistry() {
  static const ConverterRegistry registry = ConverterRegistry::Build();
  return registry;
}

}  // namespace pxkt
