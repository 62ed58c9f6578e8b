#include <gtest/gtest.h>

#include "engine/converter_registry.h"

namespace {

// The registry as the library builds it; each converter family adds its registrations.
TEST(RegistryCensus, CountsEveryTable) {
  const pxkt::ConverterRegistry registry = pxkt::ConverterRegistry::Build();
  EXPECT_EQ(registry.ConversionCount(), 669u);
  EXPECT_EQ(registry.ReaderCount(), 0u);
  EXPECT_EQ(registry.ComparerCount(), 0u);
  EXPECT_EQ(registry.PixelConverterCount(), 0u);
}

}  // namespace
