import numpy as np
import pytest

import pxkt


@pytest.fixture
def rng():
    return np.random.default_rng(20261225)


def random_frame(rng, descriptor):
    """A frame of the descriptor's format filled with random storage units within its depth."""
    frame = pxkt.Frame(descriptor)
    views = frame.array()
    for view in views if isinstance(views, tuple) else (views,):
        limit = 256 if view.dtype == np.uint8 else 1 << frame.bits
        view[...] = rng.integers(0, limit, size=view.shape, dtype=view.dtype)
    return frame
