"""Batch checks over many frame files: checksums, comparisons against golden frames, conversions.

Each function runs one task per file on a local thread pool (the library releases the GIL, so
the threads run in parallel) or, given ``client=`` (a ``distributed.Client``), on the workers
of a Dask cluster; every worker must import pxkt and see the files under the same paths. Results
come back in input order as plain records; a file that fails is reported in its record (``error``
and ``code``), never dropped. ``timeout`` bounds the wait for each result in seconds.
"""

from __future__ import annotations

import concurrent.futures
import dataclasses
import os
import time
from typing import Any, Callable, List, Optional, Sequence, Tuple, Union

import pxkt

PathLike = Union[str, "os.PathLike[str]"]

__all__ = [
    "ChecksumRecord",
    "CompareRecord",
    "ConvertRecord",
    "checksum",
    "compare",
    "convert",
]


@dataclasses.dataclass(frozen=True)
class ChecksumRecord:
    """The checksums of one file; ``error`` and ``code`` say why a file has none."""

    path: str
    descriptor: Optional[str] = None
    size: Optional[int] = None
    crc16: Optional[Tuple[int, int, int]] = None
    crc32c: Optional[int] = None
    error: Optional[str] = None
    code: Optional[int] = None

    @property
    def ok(self) -> bool:
        return self.error is None


@dataclasses.dataclass(frozen=True)
class CompareRecord:
    """The comparison of one file with its golden frame, as pxkt.compare counts it."""

    path: str
    golden: str
    tolerance: int
    r_cr_mismatches: Optional[int] = None
    g_y_mismatches: Optional[int] = None
    b_cb_mismatches: Optional[int] = None
    total_mismatches: Optional[int] = None
    mismatched_pixels: Optional[int] = None
    max_difference: Optional[int] = None
    error: Optional[str] = None
    code: Optional[int] = None

    @property
    def ok(self) -> bool:
        return self.error is None

    @property
    def matches(self) -> bool:
        """True when compared and no sample differs by more than the tolerance."""
        return self.error is None and self.total_mismatches == 0


@dataclasses.dataclass(frozen=True)
class ConvertRecord:
    """The conversion of one file: the path written, or why none was."""

    path: str
    output: Optional[str] = None
    error: Optional[str] = None
    code: Optional[int] = None

    @property
    def ok(self) -> bool:
        return self.error is None


def _failure(exc: BaseException) -> dict:
    return {"error": f"{type(exc).__name__}: {exc}", "code": getattr(exc, "code", None)}


def _checksum_one(path: str) -> ChecksumRecord:
    try:
        frame = pxkt.load(path)
        return ChecksumRecord(path, frame.descriptor, frame.size, frame.crc16(), frame.crc32c())
    except Exception as exc:  # a failed file becomes its record
        return ChecksumRecord(path, **_failure(exc))


def _compare_one(path: str, golden: str, tolerance: int) -> CompareRecord:
    try:
        result = pxkt.compare(pxkt.load(path), pxkt.load(golden), tolerance)
        counts = {
            name: getattr(result, name)
            for name in (
                "r_cr_mismatches",
                "g_y_mismatches",
                "b_cb_mismatches",
                "total_mismatches",
                "mismatched_pixels",
                "max_difference",
            )
        }
        return CompareRecord(path, golden, tolerance, **counts)
    except Exception as exc:
        return CompareRecord(path, golden, tolerance, **_failure(exc))


def _convert_one(
    path: str, to: str, target: str, three_tap: bool, type: Optional[str]
) -> ConvertRecord:
    try:
        frame = pxkt.load(path).convert(to, three_tap=three_tap)
        return ConvertRecord(path, frame.save(target, type=type))
    except Exception as exc:
        return ConvertRecord(path, **_failure(exc))


def _run(
    task: Callable[..., Any],
    calls: List[tuple],
    failed: Callable[[tuple, BaseException], Any],
    client: Any,
    max_workers: Optional[int],
    timeout: Optional[float],
) -> list:
    """Runs task(*args) for every args in calls, in parallel; results in the order of calls."""
    if not calls:
        return []
    if client is not None:
        futures = client.map(task, *zip(*calls), pure=False)
    else:
        pool = concurrent.futures.ThreadPoolExecutor(max_workers=max_workers or os.cpu_count())
        futures = [pool.submit(task, *args) for args in calls]
    deadline = None if timeout is None else time.monotonic() + timeout
    results = []
    try:
        for args, future in zip(calls, futures):
            remaining = None if deadline is None else max(0.0, deadline - time.monotonic())
            try:
                results.append(future.result(timeout=remaining))
            except Exception as exc:  # a lost worker or a timeout still gives a record
                results.append(failed(args, exc))
    finally:
        if client is None:
            pool.shutdown(wait=False, cancel_futures=True)
        else:
            client.cancel([f for f in futures if not f.done()])
    return results


def _paths(paths: Sequence[PathLike]) -> List[str]:
    if isinstance(paths, (str, bytes, os.PathLike)):
        raise TypeError("paths must be a sequence of paths, not one path")
    return [os.fspath(p) for p in paths]


def checksum(
    paths: Sequence[PathLike],
    *,
    client: Any = None,
    max_workers: Optional[int] = None,
    timeout: Optional[float] = None,
) -> List[ChecksumRecord]:
    """Loads every file and computes its CRC-16 record and CRC-32C."""
    calls = [(p,) for p in _paths(paths)]

    def failed(args, exc):
        return ChecksumRecord(args[0], **_failure(exc))

    return _run(_checksum_one, calls, failed, client, max_workers, timeout)


def compare(
    paths: Sequence[PathLike],
    golden_paths: Union[PathLike, Sequence[PathLike]],
    tolerance: int = 0,
    *,
    client: Any = None,
    max_workers: Optional[int] = None,
    timeout: Optional[float] = None,
) -> List[CompareRecord]:
    """Compares every file with its golden frame (one golden path serves every file)."""
    files = _paths(paths)
    if isinstance(golden_paths, (str, os.PathLike)):
        goldens = [os.fspath(golden_paths)] * len(files)
    else:
        goldens = _paths(golden_paths)
    if len(goldens) != len(files):
        raise ValueError(f"{len(files)} paths but {len(goldens)} golden paths")
    calls = [(p, g, tolerance) for p, g in zip(files, goldens)]

    def failed(args, exc):
        return CompareRecord(*args, **_failure(exc))

    return _run(_compare_one, calls, failed, client, max_workers, timeout)


def _output_stems(files: List[str]) -> List[str]:
    """Base names without descriptor and extension; repeated names get -2, -3, ... appended."""
    stems, seen = [], {}
    for path in files:
        name = os.path.basename(path)
        name = name[: name.rfind("[")] if "[" in name else os.path.splitext(name)[0]
        name = name or "frame"
        seen[name] = seen.get(name, 0) + 1
        stems.append(name if seen[name] == 1 else f"{name}-{seen[name]}")
    return stems


def convert(
    paths: Sequence[PathLike],
    to: str,
    out_dir: PathLike,
    *,
    three_tap: bool = False,
    type: Optional[str] = None,
    client: Any = None,
    max_workers: Optional[int] = None,
    timeout: Optional[float] = None,
) -> List[ConvertRecord]:
    """Converts every file to the format `to` names and saves it in out_dir under its base name
    (type None or 'raw': a raw frame named by its new descriptor; 'bmp' or 'ppm': a picture)."""
    files = _paths(paths)
    directory = os.fspath(out_dir)
    calls = [
        (p, to, os.path.join(directory, stem), three_tap, type)
        for p, stem in zip(files, _output_stems(files))
    ]
    def failed(args, exc):
        return ConvertRecord(args[0], **_failure(exc))

    return _run(_convert_one, calls, failed, client, max_workers, timeout)
