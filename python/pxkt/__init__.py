"""pxkt: uncompressed video frames as video test equipment produces and consumes them.

Frames are described by descriptors in the grammar of frame file names, such as
``1920x1080_yuv422_10bpc_BT709_Packed_CbY0CrY1_LSB``. Every result comes from the pxkt library;
failures raise :class:`pxkt.Error` (with ``.code``) or one of its subclasses.

Batch checks over many files, on threads or a Dask cluster: :mod:`pxkt.batch`.
"""

from ._errors import (
    DescriptorError,
    Error,
    FailedError,
    HasBufferError,
    MismatchError,
    NotRegisteredError,
    NullArgumentError,
    UnsupportedError,
)
from ._pxkt import (
    AciResult,
    AciSegment,
    Alignment,
    ColorFormat,
    Colorimetry,
    Comparison,
    Frame,
    Packing,
    PixelOrder,
    Sampling,
    compare,
    decode_aci,
    extract_payload,
    formats,
    load,
    pattern,
    set_container_key,
)

__all__ = [
    "AciResult",
    "AciSegment",
    "Alignment",
    "ColorFormat",
    "Colorimetry",
    "Comparison",
    "DescriptorError",
    "Error",
    "FailedError",
    "Frame",
    "HasBufferError",
    "MismatchError",
    "NotRegisteredError",
    "NullArgumentError",
    "Packing",
    "PixelOrder",
    "Sampling",
    "UnsupportedError",
    "compare",
    "decode_aci",
    "extract_payload",
    "formats",
    "load",
    "pattern",
    "set_container_key",
]
