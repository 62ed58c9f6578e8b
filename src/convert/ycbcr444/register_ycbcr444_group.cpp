#include "engine/converter_registry.h"

namespace pxkt {

void RegisterYCbCr444Group(ConverterRegistry&) {}

}  // namespace pxkt
