// The process-wide registries: built once on first need, concurrent first callers wait, destroyed
// in reverse order of construction at unload (function-local statics give all three).
#pragma once

#include "engine/converter_registry.h"

namespace pxkt {

// The registries of the four entry-point groups. They are identical, complete instances; each
// group keeps its own so that building one never waits on another.
const ConverterRegistry& ConversionRegistry();
const ConverterRegistry& PixelReaderRegistry();
const ConverterRegistry& ComparerRegistry();
const ConverterRegistry& PixelConverterRegistry();

}  // namespace pxkt
