#include "engine/converter_registry.h"

namespace pxkt {

void RegisterComparers(ConverterRegistry&) {}

}  // namespace pxkt
