#include "engine/converter_registry.h"

namespace pxkt {

void RegisterRawGroup(ConverterRegistry&) {}

}  // namespace pxkt
