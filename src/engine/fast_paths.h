// The process-wide choice between the plain converters and their faster variants. The plain code
// is the reference; a fast variant is chosen at run time only where it gives identical bytes.
#pragma once

namespace pxkt {

// True unless a test switched the faster variants off; each variant also checks the processor.
bool FastPathsEnabled();

// True when the processor and the operating system support 256-bit AVX2 instructions.
bool CpuHasAvx2();

// Testing hook, not part of the library interface: with false every converter takes its plain
// path, so a test can compare the two on the same frames. Not for use while conversions run.
void SetFastPathsEnabled(bool enabled);

}  // namespace pxkt
