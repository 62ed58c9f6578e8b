import logging
import os

import numpy as np
import pytest

import pxkt
import pxkt.batch
from conftest import random_frame

FORMATS = [
    "24x16_rgb_8bpc_Packed_RGB_LSB",
    "24x16_yuv420_8bpc_BT601_Planar_YCbCr_LSB",
    "24x16_yuv422_10bpc_BT709_Packed_CbY0CrY1_LSB",
    "24x16_yuv444_8bpc_BT709_Packed_YCbCr_LSB",
]


def write_frames(directory, rng, count):
    directory.mkdir(exist_ok=True)
    return [random_frame(rng, FORMATS[i % len(FORMATS)]).save(directory / f"cap{i:02d}")
            for i in range(count)]


def sequential_checksums(paths):
    records = []
    for path in paths:
        frame = pxkt.load(path)
        records.append(pxkt.batch.ChecksumRecord(path, frame.descriptor, frame.size,
                                                 frame.crc16(), frame.crc32c()))
    return records


def test_checksums_come_back_in_order_with_failures_in_their_records(tmp_path, rng):
    paths = write_frames(tmp_path / "in", rng, 12)
    broken = str(tmp_path / "broken.bin")
    records = pxkt.batch.checksum(paths[:5] + [broken] + paths[5:], max_workers=4)
    assert [r.path for r in records] == paths[:5] + [broken] + paths[5:]
    failed = records.pop(5)
    assert not failed.ok and failed.code == -7 and "MismatchError" in failed.error
    assert records == sequential_checksums(paths)
    assert all(r.ok for r in records)


def test_compare_against_one_golden_and_against_one_each(tmp_path, rng):
    golden = pxkt.pattern("bars", "24x16_yuv420_8bpc_BT709_Planar_YCbCr_LSB")
    golden_path = golden.save(tmp_path / "golden")
    changed = pxkt.pattern("bars", "24x16_yuv420_8bpc_BT709_Planar_YCbCr_LSB")
    changed.array()[0][3, 4] += 9
    paths = [golden.save(tmp_path / "same"), changed.save(tmp_path / "changed")]
    records = pxkt.batch.compare(paths, golden_path, tolerance=2)
    assert [r.matches for r in records] == [True, False]
    assert (records[1].g_y_mismatches, records[1].max_difference) == (1, 9)
    assert records[1].tolerance == 2
    each = pxkt.batch.compare(paths, [paths[0], paths[1]])
    assert all(r.matches for r in each)
    other = pxkt.Frame("8x8_yuv420_8bpc_BT709_Planar_YCbCr_LSB").save(tmp_path / "small")
    mismatch = pxkt.batch.compare([other], golden_path)[0]
    assert mismatch.code == -7 and not mismatch.matches
    with pytest.raises(ValueError, match="2 paths but 1 golden"):
        pxkt.batch.compare(paths, [golden_path])


def test_convert_writes_each_file_under_its_own_name(tmp_path, rng):
    first = write_frames(tmp_path / "a", rng, 2)
    second = write_frames(tmp_path / "b", rng, 1)  # cap00 again, from another directory
    rgb = random_frame(rng, "24x16_rgb_8bpc_Packed_RGB_LSB").save(tmp_path / "rgb")
    out = tmp_path / "out"
    out.mkdir()
    records = pxkt.batch.convert(first + second + [rgb], "rgb_8bpc_Packed_RGB_LSB", out)
    assert [r.ok for r in records] == [True, True, True, True]
    outputs = [os.path.basename(r.output) for r in records]
    assert outputs == [
        "cap00[24x16_rgb_8bpc_Packed_RGB_LSB].bin",
        "cap01[24x16_rgb_8bpc_Packed_RGB_LSB].bin",
        "cap00-2[24x16_rgb_8bpc_Packed_RGB_LSB].bin",
        "rgb[24x16_rgb_8bpc_Packed_RGB_LSB].bin",
    ]
    for source, record in zip(first + second + [rgb], records):
        expected = pxkt.load(source).convert("rgb_8bpc_Packed_RGB_LSB")
        assert pxkt.load(record.output).crc32c() == expected.crc32c()
    failed = pxkt.batch.convert([rgb], "yuv422_8bpc_Packed_QVARX_MSB", out)[0]
    assert failed.code == -4 and failed.output is None


def test_one_path_is_not_a_list_of_paths():
    with pytest.raises(TypeError):
        pxkt.batch.checksum("frame[4x2_rgb_8bpc_Packed_RGB_LSB].bin")


@pytest.fixture(scope="module")
def dask_client():
    import distributed
    # Worker processes import pxkt from wherever this process did.
    package_root = os.path.dirname(os.path.dirname(pxkt.__file__))
    path = os.environ.get("PYTHONPATH", "")
    os.environ["PYTHONPATH"] = os.pathsep.join(p for p in (package_root, path) if p)
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       dashboard_address=":0", silence_logs=logging.ERROR)
    client = distributed.Client(cluster, timeout="60s")
    try:
        yield client
    finally:
        client.close(timeout=30)
        cluster.close(timeout=30)
        os.environ["PYTHONPATH"] = path


def test_a_dask_cluster_gives_the_sequential_results(tmp_path, rng, dask_client):
    imported = dask_client.run(lambda: __import__("pxkt").__file__)
    assert len(imported) == 2 and set(imported.values()) == {pxkt.__file__}
    assert os.getpid() not in dask_client.run(os.getpid).values()
    paths = write_frames(tmp_path / "in", rng, 32)
    missing = str(tmp_path / "gone[24x16_rgb_8bpc_Packed_RGB_LSB].bin")

    records = pxkt.batch.checksum(paths + [missing], client=dask_client, timeout=120)
    assert records[:32] == sequential_checksums(paths)
    assert records[32].path == missing and records[32].code == -7

    golden = paths[:4] * 8
    compared = pxkt.batch.compare(paths, golden, client=dask_client, timeout=120)
    assert compared == pxkt.batch.compare(paths, golden, max_workers=1)
    assert [r.matches for r in compared] == [True] * 4 + [False] * 28

    out = tmp_path / "out"
    out.mkdir()
    converted = pxkt.batch.convert(paths, "rgb_8bpc_Packed_RGB_LSB", out, client=dask_client,
                                   timeout=120)
    assert all(r.ok for r in converted)
    for source, record in zip(paths, converted):
        expected = pxkt.load(source).convert("rgb_8bpc_Packed_RGB_LSB").crc32c()
        assert pxkt.load(record.output).crc32c() == expected
