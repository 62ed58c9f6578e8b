import concurrent.futures

import pytest

import pxkt
from conftest import random_frame

JOBS = [
    ("64x48_yuv444_10bpc_BT709_Planar_YCbCr_LSB", "rgb_8bpc_Packed_RGB_LSB", False),
    ("64x48_yuv444_10bpc_BT709_Planar_YCbCr_LSB", "yuv420_10bpc_BT709_Planar_YCbCr_LSB", True),
    # QVARX to RGB runs in row bands on the library's workers.
    ("96x64_yuv422_10bpc_BT709_Packed_QVARX_MSB", "rgb_8bpc_Packed_RGB_LSB", False),
    ("96x64_yuv420_8bpc_BT601_Planar_YCbCr_LSB", "rgb_8bpc_Packed_RGB_LSB", False),
]


def run(source, to, three_tap):
    out = source.convert(to, three_tap=three_tap)
    return out.crc32c(), out.crc16(), pxkt.compare(out, out).total_mismatches


def test_registered_pairs_used_here_exist():
    pairs = set(pxkt.formats())
    for descriptor, to, three_tap in JOBS:
        if not three_tap:
            key = descriptor.split("_", 1)[1].replace("_BT709", "").replace("_BT601", "")
            assert (key, to) in pairs


def test_threads_converting_at_once_give_the_sequential_results(rng):
    sources = [random_frame(rng, descriptor) for descriptor, _, _ in JOBS]
    tasks = [(s, to, three_tap) for s, (_, to, three_tap) in zip(sources, JOBS)] * 16
    sequential = [run(*task) for task in tasks]
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        parallel = list(pool.map(lambda task: run(*task), tasks))
    assert parallel == sequential
