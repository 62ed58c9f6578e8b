import struct

import pytest

import pxkt


def section(kind):
    return struct.pack("<I4B", 3, 0x11, kind, 0x22, 0x33)


def sample_block(samples, bits, fmt=0x05, end_flag=0):
    packed = sum(s << (bits * i) for i, s in enumerate(samples))
    payload_bits = len(samples) * bits
    words = (payload_bits + 31) // 32
    header = struct.pack("<I4BHBB", 2, fmt, 0x10, bits - 1, 0, words, 0, end_flag)
    return header + packed.to_bytes(words * 4, "little") + struct.pack("<I", 5)


def test_decode_aci_unpacks_samples_and_copies_records():
    first = [(i * 37) % 1024 for i in range(16)]
    second = [(i * 11) % 1024 for i in range(16)]
    stream = section(8) + sample_block(first, 10) + sample_block(second, 10) + section(9)
    result = pxkt.decode_aci(stream)
    assert result.payload == b"".join(struct.pack("<H", s) for s in first + second)
    assert result.records == section(8) + section(9)
    assert result.segment_state == 1
    segment = result.first
    assert (segment.format, segment.samples_per_block, segment.block_count,
            segment.bits_per_sample) == (5, 16, 2, 10)


def test_decode_aci_reports_a_layout_change():
    stream = (section(8) + sample_block([1] * 16, 10) + sample_block([2] * 16, 10)
              + sample_block([3] * 8, 8))
    result = pxkt.decode_aci(memoryview(stream))
    assert result.segment_state == 2
    assert result.second.start_offset == 64 and result.second.block_count == 1
    assert result.payload[64:] == bytes([3] * 8)


@pytest.mark.parametrize("stream", [b"", b"\x03\x00", b"\x02" * 7, bytes(range(256)) * 3])
def test_decode_aci_takes_any_bytes(stream):
    result = pxkt.decode_aci(stream)
    assert result.segment_state in (0, 1, 2)


def flagged(items):
    """Groups of a flag byte and eight stream bytes from (byte, flag) pairs."""
    out = bytearray()
    for start in range(0, len(items), 8):
        group = items[start:start + 8]
        out.append(sum(flag << k for k, (_, flag) in enumerate(group)))
        out.extend(byte for byte, _ in group)
    return bytes(out)


def test_extract_payload_returns_the_whole_packets():
    items, packets, counter = [], [], 0
    for length in (10, 12, 12, 12):
        if items:
            items.append((0xFF, 1))
        packet = [(counter + i) % 256 for i in range(length)]
        counter += length
        packets.extend(packet)
        items.extend((b, 0) for b in packet)
    while len(items) % 8:
        items.append((0xFF, 1))
    assert pxkt.extract_payload(flagged(items)) == bytes(packets)


@pytest.mark.parametrize("stream", [b"", b"\x00ABCDE", b"\xff" * 9, bytes(1000)])
def test_extract_payload_without_three_packets_is_empty(stream):
    assert pxkt.extract_payload(bytearray(stream)) == b""


def test_streams_must_be_bytes_like():
    with pytest.raises(TypeError):
        pxkt.decode_aci("text")
    with pytest.raises(TypeError):
        pxkt.extract_payload(12)
