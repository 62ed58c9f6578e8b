#include "engine/converter_registry.h"

namespace pxkt {

void RegisterPixelReaders(ConverterRegistry&) {}

}  // namespace pxkt
