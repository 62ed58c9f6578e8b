import os
import pathlib

import numpy as np
import pytest

import pxkt
from conftest import random_frame

KEY = bytes(range(32))


def test_raw_frames_round_trip_and_carry_their_descriptor(tmp_path, rng):
    frame = random_frame(rng, "6x4_yuv422_10bpc_BT709_Packed_CbY0CrY1_LSB")
    written = frame.save(tmp_path / "capture")
    assert written == str(tmp_path / "capture[6x4_yuv422_10bpc_BT709_Packed_CbY0CrY1_LSB].bin")
    assert pathlib.Path(written).read_bytes() == bytes(frame.array())
    loaded = pxkt.load(pathlib.Path(written))
    assert loaded.descriptor == frame.descriptor
    np.testing.assert_array_equal(loaded.array(), frame.array())
    assert loaded.crc16() == frame.crc16()


def test_a_path_with_a_descriptor_is_written_unchanged(tmp_path):
    frame = pxkt.Frame("4x2_rgb_8bpc_Packed_RGB_LSB")
    path = str(tmp_path / "old[4x2_rgb_8bpc_Packed_RGB_LSB].yuv")
    assert frame.save(path) == path
    assert os.path.getsize(path) == frame.size


def test_containers_round_trip_with_the_key(tmp_path, rng):
    pxkt.set_container_key(bytearray(KEY))
    frame = random_frame(rng, "8x4_rgb_8bpc_Packed_RGB_LSB")
    written = frame.save(str(tmp_path / "secret"), encrypt=True)
    assert written.endswith("secret[8x4_rgb_8bpc_Packed_RGB_LSB].binc")
    data = pathlib.Path(written).read_bytes()
    assert data[:4] == b"ENCR" and bytes(frame.array()) not in data
    loaded = pxkt.load(written)
    np.testing.assert_array_equal(loaded.array(), frame.array())


def test_container_reader_messages_come_through_unchanged(tmp_path):
    pxkt.set_container_key(KEY)
    bad = tmp_path / "bad[4x2_rgb_8bpc_Packed_RGB_LSB].binc"
    bad.write_bytes(b"ENCX" + bytes(40))
    with pytest.raises(pxkt.Error) as caught:
        pxkt.load(bad)
    assert str(caught.value) == "Not encrypted or wrong format" and caught.value.code is None
    bad.write_bytes(b"ENCR\x02" + bytes(40))
    with pytest.raises(pxkt.Error, match="^Unsupported version$"):
        pxkt.load(bad)


def test_pictures_are_written_as_rgb(tmp_path):
    bars = pxkt.pattern("bars", "16x8_yuv444_8bpc_BT709_Planar_YCbCr_LSB")
    bmp = bars.save(tmp_path / "bars.bmp")
    assert bmp == str(tmp_path / "bars.bmp")
    assert pathlib.Path(bmp).read_bytes()[:2] == b"BM"
    ppm = bars.save(tmp_path / "bars", type="ppm")
    assert ppm == str(tmp_path / "bars.ppm")
    picture = pxkt.load(ppm)
    rgb = bars.convert("rgb_8bpc_Packed_RGB_LSB")
    assert picture.color_format == pxkt.ColorFormat.RGB
    assert pxkt.compare(picture, rgb).total_mismatches == 0


@pytest.mark.parametrize(
    "name, content, error, message",
    [
        ("frame.bin", b"\0" * 24, pxkt.MismatchError, "no valid descriptor"),
        ("missing[4x2_rgb_8bpc_Packed_RGB_LSB].bin", None, pxkt.MismatchError, "cannot be opened"),
        ("empty[4x2_rgb_8bpc_Packed_RGB_LSB].bin", b"", pxkt.NullArgumentError, "empty"),
        ("bad.ppm", b"P9 nonsense", pxkt.HasBufferError, "PPM"),
    ],
)
def test_load_failures_raise_the_code_with_its_meaning(tmp_path, name, content, error, message):
    path = tmp_path / name
    if content is not None:
        path.write_bytes(content)
    with pytest.raises(error, match=message) as caught:
        pxkt.load(path)
    assert str(path) in str(caught.value)
    # Loading only reads the file: no message may send the user to make it writable.
    assert "writable" not in str(caught.value)


def test_empty_path_is_refused():
    with pytest.raises(pxkt.NullArgumentError) as caught:
        pxkt.load("")
    assert caught.value.code == -2


def test_a_short_file_loads_but_has_no_checksum(tmp_path):
    path = tmp_path / "short[1920x1080_rgb_8bpc_Packed_RGB_LSB].bin"
    path.write_bytes(bytes(1000))
    frame = pxkt.load(path)
    assert frame.size == 1000
    assert frame.array().shape == (1000,), "too short for its shape: raw bytes"
    with pytest.raises(pxkt.MismatchError, match="holds 1000 bytes but its format needs 6220800"):
        frame.crc16()


@pytest.mark.parametrize(
    "kwargs, error, message",
    [
        ({"type": "gif"}, ValueError, "'raw', 'bmp' or 'ppm'"),
        ({"type": "bmp", "encrypt": True}, pxkt.MismatchError, "raw frames only"),
    ],
)
def test_save_argument_errors(tmp_path, kwargs, error, message):
    with pytest.raises(error, match=message):
        pxkt.Frame("4x2_rgb_8bpc_Packed_RGB_LSB").save(tmp_path / "x", **kwargs)


def test_save_into_a_missing_directory_fails(tmp_path):
    with pytest.raises(pxkt.HasBufferError, match="cannot be created"):
        pxkt.Frame("4x2_rgb_8bpc_Packed_RGB_LSB").save(tmp_path / "no" / "such" / "dir")


@pytest.mark.parametrize(
    "key, error", [(b"short", pxkt.MismatchError), ("x" * 32, TypeError), (32, TypeError)]
)
def test_container_key_must_be_32_bytes(key, error):
    with pytest.raises(error):
        pxkt.set_container_key(key)
