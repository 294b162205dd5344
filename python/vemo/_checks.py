"""Argument checks, run before anything is sent: each failure is an ArgumentError naming the
argument and what it takes."""

from __future__ import annotations

from typing import Union

from .errors import ArgumentError

BytesLike = Union[bytes, bytearray, memoryview]


def number(call: str, name: str, value: int, lo: int, hi: int) -> int:
    if isinstance(value, bool) or not isinstance(value, int):
        raise ArgumentError(call, f"{name} must be an int, not {type(value).__name__}")
    if not lo <= value <= hi:
        raise ArgumentError(call, f"{name} {value} is out of range {lo}..{hi}")
    return value


def data(call: str, name: str, value: BytesLike, lo: int, hi: int) -> bytes:
    """`value` as bytes, of lo..hi bytes."""
    if not isinstance(value, (bytes, bytearray, memoryview)):
        raise ArgumentError(call, f"{name} must be bytes, not {type(value).__name__}")
    out = bytes(value)
    if not lo <= len(out) <= hi:
        size = f"{lo}" if lo == hi else f"{lo}..{hi}"
        raise ArgumentError(call, f"{name} has {len(out)} bytes; it takes {size}")
    return out


def exact(call: str, name: str, value: BytesLike, size: int) -> bytes:
    return data(call, name, value, size, size)


def digit(call: str, name: str, value: int, lo: int, hi: int) -> int:
    """A selector the unit takes as an ASCII digit: value lo..hi sent as "0" + value."""
    return 0x30 + number(call, name, value, lo, hi)
