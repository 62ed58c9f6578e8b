import pickle

import numpy as np
import pytest

import pxkt


@pytest.mark.parametrize(
    "cls, code",
    [
        (pxkt.HasBufferError, -1),
        (pxkt.NullArgumentError, -2),
        (pxkt.NotRegisteredError, -4),
        (pxkt.FailedError, -5),
        (pxkt.UnsupportedError, -6),
        (pxkt.MismatchError, -7),
    ],
)
def test_each_code_has_its_class_and_survives_pickling(cls, code):
    from pxkt._errors import error_for

    error = error_for(code, "what: meaning")
    assert type(error) is cls and isinstance(error, pxkt.Error)
    assert error.code == code
    again = pickle.loads(pickle.dumps(error))
    assert type(again) is cls and again.code == code and str(again) == "what: meaning"


def test_convert_names_both_formats_and_the_meaning():
    frame = pxkt.Frame("4x2_rgb_8bpc_Packed_RGB_LSB")
    with pytest.raises(pxkt.NotRegisteredError) as caught:
        frame.convert("yuv422_8bpc_Packed_QVARX_MSB")
    assert caught.value.code == -4
    message = str(caught.value)
    assert "4x2 rgb_8bpc_Packed_RGB_LSB" in message and "yuv422_8bpc_Packed_QVARX_MSB" in message
    assert "-4: nothing is registered for this format pair" in message


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda f: f.convert("8x2_rgb_8bpc_Packed_BGR_LSB"), pxkt.MismatchError, "geometries"),
        (lambda f: f.convert("yuv444_8bpc_Planar_YCbCr_LSB", three_tap=True),
         pxkt.NotRegisteredError, "3-tap"),
        (lambda f: f.pixel(2, 0), pxkt.MismatchError, "outside the frame"),
        (lambda f: f.pixel(-1, 0), pxkt.MismatchError, "outside the frame"),
        (lambda f: f.pixel(0, 2**31), ValueError, "column must lie in"),
        (lambda f: f.pixel(0.5, 0), TypeError, "line must be an int"),
        (lambda f: pxkt.compare(f, pxkt.Frame("4x4_rgb_8bpc_Packed_RGB_LSB")),
         pxkt.MismatchError, "width, height"),
        (lambda f: pxkt.compare(f, f, tolerance=-1), ValueError, "tolerance"),
        (lambda f: pxkt.Frame("4x2_rgb_8bpc_Packed_RGBA_LSB").pixel(0, 0),
         pxkt.NotRegisteredError, "no pixel reader"),
        (lambda f: pxkt.Frame("3x2_raw_7bpc_Packed_PlainRaw_MSB").change_align(),
         pxkt.Error, "6, 8, 10, 12 or 16 bits"),
    ],
)
def test_call_errors_say_what_the_code_means_for_the_call(call, error, message):
    with pytest.raises(error, match=message):
        call(pxkt.Frame("4x2_rgb_8bpc_Packed_RGB_LSB"))


@pytest.mark.parametrize(
    "args, kwargs, error, message",
    [
        (("100000x100000_rgb_8bpc_Packed_RGB_LSB",), {}, pxkt.MismatchError, "2\\^32 - 1 pixels"),
        (("rgb_16bpc_Packed_RGBA_LSB",), {"width": 60000, "height": 60000},
         pxkt.MismatchError, "under 2 GiB"),
        (("40000x40000_rgb_8bpc_Packed_RGB_LSB",), {}, pxkt.MismatchError, "under 2 GiB"),
        (("4x4_raw_14bpc_TalvikRaw_Unknown",), {}, pxkt.MismatchError, "no buffer layout"),
        (("rgb_8bpc_Packed_RGB_LSB",), {"width": -4, "height": 2}, ValueError, "width"),
        (("rgb_8bpc_Packed_RGB_LSB",), {"width": 4, "height": 2**32}, ValueError, "height"),
        (("rgb_8bpc_Packed_RGB_LSB",), {"width": 4, "height": 0}, ValueError, "height"),
        (("rgb_8bpc_Packed_RGB_LSB",), {}, pxkt.DescriptorError, "no geometry"),
        (("4x4_rgb_8bpc_Packed_RBG_LSB",), {}, pxkt.DescriptorError, "'RBG' is not"),
        (("4x4_Packed_RGB_LSB",), {}, pxkt.DescriptorError, "no colour format"),
        (("4x4[rgb]_8bpc",), {}, pxkt.DescriptorError, "brackets"),
        (("",), {}, pxkt.DescriptorError, "descriptor such as"),
        (("99999999999x1_rgb_8bpc_Packed_RGB_LSB",), {}, pxkt.DescriptorError,
         "^stoi argument out of range$"),
    ],
)
def test_bad_frames_raise_a_clear_exception(args, kwargs, error, message):
    with pytest.raises(error, match=message):
        pxkt.Frame(*args, **kwargs)


def test_absurd_geometry_in_conversions_and_patterns_is_refused(tmp_path):
    with pytest.raises(pxkt.MismatchError):
        pxkt.pattern("bars", "100000x100000_yuv444_8bpc_BT709_Planar_YCbCr_LSB")
    # A tiny file may claim a huge frame; neither loading nor converting it may allocate one.
    path = tmp_path / "huge[70000x70000_rgb_8bpc_Packed_RGB_LSB].bin"
    path.write_bytes(bytes(64))
    with pytest.raises(pxkt.MismatchError):
        pxkt.load(path).convert("rgb_8bpc_Packed_BGR_LSB")


def test_patterns_refuse_unknown_names_and_formats():
    with pytest.raises(ValueError, match="'ramps' or 'bars'"):
        pxkt.pattern("stripes", "4x4_rgb_8bpc_Packed_RGB_LSB")
    with pytest.raises(pxkt.Error) as caught:
        pxkt.pattern("bars", "4x4_rgb_8bpc_Packed_RGB_LSB")
    assert caught.value.code < 0 and "pattern bars as 4x4 rgb_8bpc_Packed_RGB_LSB" in str(caught.value)
