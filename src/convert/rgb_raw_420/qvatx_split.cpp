/*
 * Implements the four split entry points as converters that leave both frames untouched, their
 * parameters unnamed, and answer with PxktResult::kErrNotRegistered.
 */
#include "convert/rgb_raw_420/qvatx_split.h"

namespace pxkt {

int32_t SplitHiFrom8(const PXKT_Image&, PXKT_Image&) { return PxktResult::kErrNotRegistered; }
int32_t SplitLoFrom8(const PXKT_Image&, PXKT_Image&) { return PxktResult::kErrNotRegistered; }
int32_t SplitHiFrom16(const PXKT_Image&, PXKT_Image&) { return PxktResult::kErrNotRegistered; }
int32_t SplitLoFrom16(const PXKT_Image&, PXKT_Image&) { return PxktResult::kErrNotRegistered; }

}  // namespace pxkt
