import gc
import pickle

import numpy as np
import pytest

import pxkt
from conftest import random_frame


def test_frame_attributes_come_from_the_descriptor():
    f = pxkt.Frame("1920x1080_yuv422_10bpc_BT709_Packed_CbY0CrY1_LSB")
    assert (f.width, f.height, f.bits) == (1920, 1080, 10)
    assert f.color_format == pxkt.ColorFormat.YCbCr
    assert f.colorimetry == pxkt.Colorimetry.BT709
    assert f.sampling == pxkt.Sampling.Sampling422
    assert f.packing == pxkt.Packing.Packed
    assert f.order == pxkt.PixelOrder.CbY0CrY1
    assert f.alignment == pxkt.Alignment.LSB
    assert f.full_range is True
    assert f.size == 1920 * 1080 * 4
    assert f.descriptor == "1920x1080_yuv422_10bpc_BT709_Packed_CbY0CrY1_LSB"
    assert not f.array().any(), "a new frame is zero-filled"


@pytest.mark.parametrize(
    "args, kwargs",
    [
        (("[64x32_rgb_8bpc_Packed_RGB_LSB]",), {}),
        (("rgb_8bpc_Packed_RGB_LSB",), {"width": 64, "height": 32}),
        (("8x8_rgb_8bpc_Packed_RGB_LSB",), {"width": 64, "height": 32}),
        (("64x32_rgb_8bits_Packed_RGB_lsb",), {}),
    ],
)
def test_geometry_in_the_descriptor_or_apart(args, kwargs):
    f = pxkt.Frame(*args, **kwargs)
    assert f.descriptor == "64x32_rgb_8bpc_Packed_RGB_LSB"
    assert f.size == 64 * 32 * 3


def test_only_colorimetry_and_range_can_be_changed():
    f = pxkt.Frame("4x2_yuv444_8bpc_Planar_YCbCr_LSB")
    f.colorimetry = pxkt.Colorimetry.BT2020
    f.full_range = False
    assert f.colorimetry == pxkt.Colorimetry.BT2020 and f.full_range is False
    for name in ("width", "height", "bits", "color_format", "sampling", "packing", "order",
                 "alignment", "size", "descriptor"):
        with pytest.raises(AttributeError):
            setattr(f, name, getattr(f, name))


# (descriptor, shape of each view, dtype, which pixel component each view channel holds)
VIEW_CASES = [
    ("6x4_rgb_8bpc_Packed_RGB_LSB", [(4, 6, 3)], np.uint8),
    ("6x4_rgb_16bpc_Packed_BGR_LSB", [(4, 6, 3)], np.uint16),
    ("6x4_rgb_8bpc_Packed_RGBA_LSB", [(4, 6, 4)], np.uint8),
    ("6x4_yuv444_10bpc_Packed_YCbCr_LSB", [(4, 6, 3)], np.uint16),
    ("6x4_yuv422_8bpc_Packed_CbY0CrY1_LSB", [(4, 6, 2)], np.uint8),
    ("6x4_yuv444_12bpc_Planar_YCbCr_LSB", [(4, 6), (4, 6), (4, 6)], np.uint16),
    ("6x4_yuv422_8bpc_Planar_YCbCr_LSB", [(4, 6), (4, 3), (4, 3)], np.uint8),
    ("6x4_yuv420_10bpc_Planar_YCbCr_LSB", [(4, 6), (2, 3), (2, 3)], np.uint16),
    ("6x4_raw_8bpc_Packed_PlainRaw_MSB", [(4, 6)], np.uint8),
    ("6x4_y-only_16bpc_Packed_Y-Only_LSB", [(4, 6)], np.uint16),
    ("6x4_yuv422_10bpc_Packed_QVARX_MSB", [(6 * 4 * 4,)], np.uint8),
    ("6x4_raw_10bpc_TalvikRaw_Unknown", [(30,)], np.uint8),
    ("5x4_yuv422_8bpc_Planar_YCbCr_LSB", [(5 * 4 * 2,)], np.uint8),
]


@pytest.mark.parametrize("descriptor, shapes, dtype", VIEW_CASES)
def test_array_shapes_follow_the_layout(descriptor, shapes, dtype):
    f = pxkt.Frame(descriptor)
    views = f.array()
    views = views if isinstance(views, tuple) else (views,)
    assert [v.shape for v in views] == shapes
    assert all(v.dtype == dtype for v in views)
    assert sum(v.nbytes for v in views) <= f.size


def expected_pixel(frame, views, line, column):
    """The pixel as the view shows it, in the library's component order."""
    if frame.color_format == pxkt.ColorFormat.RGB:
        r, g, b = (0, 1, 2) if frame.order == pxkt.PixelOrder.RGB else (2, 1, 0)
        px = views[line, column]
        return px[r], px[g], px[b]
    if frame.packing == pxkt.Packing.Planar:
        y, cb, cr = views
        sy = cb.shape[0] != y.shape[0]
        sx = cb.shape[1] != y.shape[1]
        c = (line >> sy, column >> sx)
        return cr[c], cb[c], y[line, column]
    if frame.order == pxkt.PixelOrder.CbY0CrY1:
        pair = views[line, column & ~1]
        other = views[line, column | 1]
        return other[0], pair[0], views[line, column][1]
    if frame.color_format == pxkt.ColorFormat.YCbCr:
        y, cb, cr = views[line, column]
        return cr, cb, y
    shift = (8 if views.dtype == np.uint8 else 16) - frame.bits
    value = views[line, column] >> (shift if frame.alignment == pxkt.Alignment.MSB else 0)
    return value, value, value


@pytest.mark.parametrize(
    "descriptor",
    [
        "6x4_rgb_8bpc_Packed_RGB_LSB",
        "6x4_rgb_10bpc_Packed_BGR_LSB",
        "6x4_yuv444_16bpc_Packed_YCbCr_LSB",
        "6x4_yuv422_10bpc_Packed_CbY0CrY1_LSB",
        "6x4_yuv444_8bpc_Planar_YCbCr_LSB",
        "6x4_yuv422_12bpc_Planar_YCbCr_LSB",
        "6x4_yuv420_8bpc_Planar_YCbCr_LSB",
        "6x4_raw_10bpc_Packed_PlainRaw_MSB",
    ],
)
def test_views_agree_with_the_pixel_reader(rng, descriptor):
    f = random_frame(rng, descriptor)
    if f.alignment == pxkt.Alignment.MSB:
        f.array()[...] <<= 16 - f.bits  # MSB-aligned words hold the value in their top bits
    views = f.array()
    for line in range(f.height):
        for column in range(f.width):
            want = tuple(int(v) for v in expected_pixel(f, views, line, column))
            assert f.pixel(line, column) == want, (line, column)


def test_views_write_through_to_the_frame():
    f = pxkt.Frame("4x2_rgb_8bpc_Packed_RGB_LSB")
    before = f.crc32c()
    f.array()[1, 3] = (10, 20, 30)
    assert f.pixel(1, 3) == (10, 20, 30)
    assert f.crc32c() != before


def test_a_view_outlives_its_frame():
    f = pxkt.pattern("ramps", "64x8_rgb_8bpc_Packed_RGB_LSB")
    expected = [f.pixel(7, c) for c in range(64)]
    view = f.array()
    planes = pxkt.pattern("bars", "64x8_yuv420_8bpc_BT709_Planar_YCbCr_LSB").array()
    del f
    gc.collect()
    junk = [pxkt.Frame("64x8_rgb_8bpc_Packed_RGB_LSB") for _ in range(8)]
    for j in junk:
        j.array()[...] = 0xEE
    assert [tuple(int(x) for x in view[7, c]) for c in range(64)] == expected
    assert planes[0].base is planes[2].base, "all planes hold the one frame"
    assert planes[0].max() > 0 and planes[1].shape == (4, 32)


def test_from_array_copies_and_round_trips(rng):
    src = rng.integers(0, 1024, size=(4, 6, 3), dtype=np.uint16)
    f = pxkt.Frame.from_array(src, "rgb_10bpc_Packed_RGB_LSB")
    assert (f.width, f.height) == (6, 4)
    np.testing.assert_array_equal(f.array(), src)
    src[0, 0, 0] ^= 1
    assert f.pixel(0, 0)[0] == src[0, 0, 0] ^ 1, "the frame holds a copy"
    planes = random_frame(rng, "6x4_yuv420_8bpc_BT601_Planar_YCbCr_LSB").array()
    g = pxkt.Frame.from_array([p.copy() for p in planes], "yuv420_8bpc_BT601_Planar_YCbCr_LSB")
    for a, b in zip(g.array(), planes):
        np.testing.assert_array_equal(a, b)


def test_from_array_copies_non_contiguous_input(rng):
    big = rng.integers(0, 256, size=(8, 12, 3), dtype=np.uint8)
    part = big[::2, ::-2]
    f = pxkt.Frame.from_array(part, "rgb_8bpc_Packed_RGB_LSB")
    np.testing.assert_array_equal(f.array(), part)


def test_from_array_takes_raw_bytes_with_a_geometry():
    data = np.arange(6 * 4 * 4, dtype=np.uint8)
    f = pxkt.Frame.from_array(data, "6x4_yuv422_8bpc_Packed_QVARX_MSB")
    assert bytes(f.array()) == data.tobytes()
    with pytest.raises(pxkt.DescriptorError, match="needs a geometry"):
        pxkt.Frame.from_array(data, "yuv422_8bpc_Packed_QVARX_MSB")


@pytest.mark.parametrize(
    "array, descriptor, error, message",
    [
        (np.zeros((4, 6, 3), np.uint8), "rgb_10bpc_Packed_RGB_LSB", TypeError, "takes uint16"),
        (np.zeros((4, 6, 3), np.int16), "rgb_10bpc_Packed_RGB_LSB", TypeError, "dtype int16"),
        (np.zeros((4, 6, 3), ">u2"), "rgb_10bpc_Packed_RGB_LSB", TypeError, "takes uint16"),
        (np.zeros((4, 6, 3), np.float32), "rgb_8bpc_Packed_RGB_LSB", TypeError, "float32"),
        (np.zeros((4, 6, 4), np.uint8), "rgb_8bpc_Packed_RGB_LSB", ValueError, r"\(4, 6, 3\)"),
        (np.zeros((4, 6), np.uint8), "rgb_8bpc_Packed_RGB_LSB", ValueError, "shape"),
        (np.zeros((4, 6, 3), np.uint8), "8x8_rgb_8bpc_Packed_RGB_LSB", ValueError, "6x4"),
        (np.zeros((4, 6), np.uint8), "yuv420_8bpc_Planar_YCbCr_LSB", ValueError, "3 planes"),
        ((np.zeros((4, 6), np.uint8),) * 3, "yuv420_8bpc_Planar_YCbCr_LSB", ValueError, "plane 1"),
        ((np.zeros((4, 6, 3), np.uint8),), "rgb_8bpc_Packed_RGB_LSB", ValueError, "one array"),
        ([[1, 2], [3, 4]], "y-only_8bpc_Packed_Y-Only_LSB", TypeError, "int64"),
        ("text", "rgb_8bpc_Packed_RGB_LSB", TypeError, None),
    ],
)
def test_from_array_refuses_a_wrong_dtype_or_shape(array, descriptor, error, message):
    with pytest.raises(error, match=message):
        pxkt.Frame.from_array(array, descriptor)


def test_convert_matches_what_the_pattern_entry_point_converts():
    # The pattern entry point draws 4:4:4 and converts it itself; converting a 4:4:4 pattern
    # here must give the same bytes, with either filter.
    full = pxkt.pattern("bars", "64x16_yuv444_10bpc_BT709_Planar_YCbCr_LSB")
    for to, three_tap in [("yuv422_10bpc_BT709_Planar_YCbCr_LSB", False),
                          ("yuv420_10bpc_BT709_Planar_YCbCr_LSB", True)]:
        direct = pxkt.pattern("bars", "64x16_" + to, three_tap=three_tap)
        converted = full.convert(to, three_tap=three_tap)
        assert converted.descriptor == direct.descriptor
        assert converted.crc32c() == direct.crc32c()
        for a, b in zip(converted.array(), direct.array()):
            np.testing.assert_array_equal(a, b)


def test_convert_to_rgb_is_the_library_pixel():
    bars = pxkt.pattern("bars", "1920x1080_yuv422_10bpc_BT709_Planar_YCbCr_LSB")
    rgb = bars.convert("rgb_8bpc_Packed_RGB_LSB")
    assert rgb.array().shape == (1080, 1920, 3)
    assert rgb.descriptor == "1920x1080_rgb_8bpc_Packed_RGB_LSB"
    view = rgb.array()
    for line, column in [(0, 0), (0, 300), (540, 960), (1079, 1919)]:
        assert rgb.pixel(line, column) == tuple(int(v) for v in view[line, column])


# CRCs of 1920x1080 patterns as the pxkt tool's demo reports them.
@pytest.mark.parametrize(
    "name, descriptor, crc16, crc32c",
    [
        ("ramps", "rgb_8bpc_Packed_RGB_LSB", (0x1F83, 0xFCEB, 0x47CF), 0x1FDE11A2),
        ("bars", "yuv422_10bpc_BT709_Planar_YCbCr_LSB", (0x619E, 0x941F, 0xBFC4), 0x7F65E1E9),
        ("bars", "yuv420_8bpc_BT601_Planar_YCbCr_LSB", (0xF311, 0x0815, 0xEAB3), 0x667D7C79),
    ],
)
def test_pattern_checksums(name, descriptor, crc16, crc32c):
    frame = pxkt.pattern(name, descriptor)
    assert (frame.width, frame.height) == (1920, 1080)
    assert frame.crc16() == crc16
    assert frame.crc32c() == crc32c


def test_change_align_moves_words_between_lsb_and_msb():
    f = pxkt.Frame.from_array(np.array([[[0x3FF, 1, 0]]], np.uint16), "rgb_10bpc_Packed_RGB_LSB")
    msb = f.change_align()
    assert msb.alignment == pxkt.Alignment.MSB
    assert msb.array()[0, 0].tolist() == [0xFFC0, 0x0040, 0]
    back = msb.change_align()
    assert back.alignment == pxkt.Alignment.LSB
    np.testing.assert_array_equal(back.array(), f.array())
    assert f.alignment == pxkt.Alignment.LSB, "the source frame is unchanged"
