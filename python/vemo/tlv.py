"""BER-TLV lists, as field 55 holds them."""

from __future__ import annotations

from typing import Dict, Iterator, Tuple


def objects(data: bytes) -> Iterator[Tuple[str, bytes]]:
    """The (tag, value) pairs of a BER-TLV list, tags as upper-case hexadecimal; ValueError
    where the list breaks."""
    at = 0
    while at < len(data):
        if data[at] in (0x00, 0xFF):  # padding between objects
            at += 1
            continue
        start = at
        at += 1
        if data[start] & 0x1F == 0x1F:  # more tag bytes follow, while bit 8 is set
            while at < len(data) and data[at] & 0x80:
                at += 1
            at += 1
        if at >= len(data):
            raise ValueError(f"the object at byte {start} ends in its tag or before its length")
        tag = data[start:at].hex().upper()
        length = data[at]
        at += 1
        if length & 0x80:
            count = length & 0x7F
            if count == 0 or count > 3 or at + count > len(data):
                raise ValueError(f"object {tag}: a length of {count} bytes that is not there")
            length = int.from_bytes(data[at : at + count], "big")
            at += count
        if at + length > len(data):
            raise ValueError(f"object {tag} announces {length} bytes; {len(data) - at} follow")
        yield tag, data[at : at + length]
        at += length


def parse(data: bytes) -> Dict[str, bytes]:
    """The objects of a BER-TLV list by tag (the first of a repeated tag)."""
    out: Dict[str, bytes] = {}
    for tag, value in objects(data):
        out.setdefault(tag, value)
    return out
