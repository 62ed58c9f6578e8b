#include "engine/converter_registry.h"

namespace pxkt {

void RegisterPixelConverters(ConverterRegistry&) {}

}  // namespace pxkt
