#include "engine/converter_registry.h"

namespace pxkt {

void RegisterRgbGroup(ConverterRegistry&) {}

}  // namespace pxkt
