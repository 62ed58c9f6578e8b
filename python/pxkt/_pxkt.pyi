"""Type stubs of the pxkt extension module."""

import enum
import os
from typing import Any, List, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

_Path = Union[str, bytes, os.PathLike]
_Bytes = Union[bytes, bytearray, memoryview]
_View = npt.NDArray[Union[np.uint8, np.uint16]]

class ColorFormat(enum.IntEnum):
    Unknown = 0
    RGB = 1
    YCbCr = 2
    Raw = 3
    YOnly = 4

class Colorimetry(enum.IntEnum):
    Unknown = 0
    BT601 = 1
    BT709 = 2
    BT2020 = 3

class Sampling(enum.IntEnum):
    Unspecified = 0
    Sampling444 = 1
    Sampling422 = 2
    Sampling420 = 3

class Packing(enum.IntEnum):
    Unknown = 0
    Planar = 1
    Packed = 2
    DP1Lane = 3
    DP2Lane = 4
    DP4Lane = 5

class PixelOrder(enum.IntEnum):
    Unknown = 0
    QVATXHi = 1
    QVATXLo = 2
    QVARX = 3
    RGB = 4
    RGBA = 5
    BGR = 6
    BGRA = 7
    YCbCr = 8
    CbYCr = 9
    CbY0CrY1 = 10
    PlainRaw = 11
    YOnly = 12
    TalvikRaw = 13

class Alignment(enum.IntEnum):
    Unknown = 0
    MSB = 1
    LSB = 2

class Frame:
    """A frame whose buffer the pxkt library allocated."""

    def __init__(
        self, descriptor: str, width: Optional[int] = None, height: Optional[int] = None
    ) -> None: ...
    @property
    def width(self) -> int: ...
    @property
    def height(self) -> int: ...
    @property
    def bits(self) -> int: ...
    @property
    def color_format(self) -> ColorFormat: ...
    colorimetry: Colorimetry
    @property
    def sampling(self) -> Sampling: ...
    @property
    def packing(self) -> Packing: ...
    @property
    def order(self) -> PixelOrder: ...
    @property
    def alignment(self) -> Alignment: ...
    full_range: bool
    @property
    def size(self) -> int: ...
    @property
    def descriptor(self) -> str: ...
    def array(self) -> Union[_View, Tuple[_View, _View, _View]]:
        """Zero-copy view: (H, W, C) for packed RGB/YCbCr, a tuple of planes for planar YCbCr,
        (H, W) for plain raw and Y-only frames, else (size,) uint8 bytes."""
    @staticmethod
    def from_array(array: Union[npt.ArrayLike, Tuple[npt.ArrayLike, ...]], descriptor: str) -> Frame: ...
    def convert(self, to: str, three_tap: bool = False) -> Frame: ...
    def change_align(self) -> Frame: ...
    def pixel(self, line: int, column: int) -> Tuple[int, int, int]:
        """(R, G, B) for RGB, (Cr, Cb, Y) for YCbCr, the sample three times for raw frames."""
    def crc16(self) -> Tuple[int, int, int]:
        """(rCr, gY, bCb)."""
    def crc32c(self) -> int: ...
    def save(self, path: _Path, type: Optional[str] = None, encrypt: bool = False) -> str:
        """type: 'raw', 'bmp' or 'ppm'; returns the path written."""

class Comparison:
    @property
    def tolerance(self) -> int: ...
    @property
    def r_cr_mismatches(self) -> int: ...
    @property
    def g_y_mismatches(self) -> int: ...
    @property
    def b_cb_mismatches(self) -> int: ...
    @property
    def total_mismatches(self) -> int: ...
    @property
    def mismatched_pixels(self) -> int: ...
    @property
    def max_difference(self) -> int: ...

class AciSegment:
    @property
    def format(self) -> int: ...
    @property
    def start_offset(self) -> int: ...
    @property
    def samples_per_block(self) -> int: ...
    @property
    def block_count(self) -> int: ...
    @property
    def bits_per_sample(self) -> int: ...

class AciResult:
    @property
    def segment_state(self) -> int: ...
    @property
    def section_mode(self) -> int: ...
    @property
    def first(self) -> AciSegment: ...
    @property
    def second(self) -> AciSegment: ...
    @property
    def payload(self) -> bytes: ...
    @property
    def records(self) -> bytes: ...

def load(path: _Path) -> Frame: ...
def pattern(name: str, descriptor: str, three_tap: bool = False) -> Frame:
    """name: 'ramps' or 'bars'."""
def compare(a: Frame, b: Frame, tolerance: int = 0) -> Comparison: ...
def formats() -> List[Tuple[str, str]]: ...
def set_container_key(key: _Bytes) -> None: ...
def decode_aci(stream: _Bytes) -> AciResult: ...
def extract_payload(stream: _Bytes) -> bytes: ...
