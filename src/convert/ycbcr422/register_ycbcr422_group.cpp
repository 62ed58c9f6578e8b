#include "engine/converter_registry.h"

namespace pxkt {

void RegisterYCbCr422Group(ConverterRegistry&) {}

}  // namespace pxkt
