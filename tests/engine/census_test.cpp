#include <gtest/gtest.h>

#include "engine/converter_registry.h"

namespace {

// The registry as the library builds it; each converter family adds its registrations.
TEST(RegistryCensus, CountsEveryTable) {
  const pxkt::ConverterRegistry registry = pxkt::ConverterRegistry::Build();
  EXPECT_EQ(registry.ConversionCount(), 1543u);
  EXPECT_EQ(registry.ReaderCount(), 65u);
  EXPECT_EQ(registry.ComparerCount(), 17u);
  EXPECT_EQ(registry.PixelConverterCount(), 50u);
}

}  // namespace
