#include "engine/converter_registry.h"

namespace pxkt {

void RegisterYCbCr420Group(ConverterRegistry&) {}

}  // namespace pxkt
