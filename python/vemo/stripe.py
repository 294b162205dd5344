"""The magnetic stripe: the tracks the unit read as the card last passed its head."""

from __future__ import annotations

import ctypes
import enum
from dataclasses import dataclass
from typing import TYPE_CHECKING, Dict, Iterable, Tuple

from .errors import ArgumentError, LinkError

if TYPE_CHECKING:
    from .reader import Reader

_SELECTIONS = {(1,): 0, (2,): 1, (3,): 2, (1, 2): 3, (1, 3): 4, (2, 3): 5, (1, 2, 3): 6}
_DATA_SIZE = 300
_BAD_LENGTH = -109


class TrackStatus(enum.IntEnum):
    OK = 0x60
    START_SENTINEL_ERROR = 0x61
    END_SENTINEL_ERROR = 0x62
    PARITY_ERROR = 0x63
    LRC_ERROR = 0x64
    BLANK = 0x65


@dataclass(frozen=True)
class Track:
    number: int
    status: int  # a TrackStatus
    data: bytes  # decoded: the characters; raw: the bits, eight to a byte, least significant first

    @property
    def ok(self) -> bool:
        return self.status == TrackStatus.OK


def split_tracks(numbers: Tuple[int, ...], data: bytes) -> Dict[int, Track]:
    """The unit's track data: a status/length pair per track, then the fields."""
    header = 2 * len(numbers)
    if len(data) < header:
        raise ValueError(f"{len(data)} bytes of track data, less than the {header} of its header")
    out: Dict[int, Track] = {}
    at = header
    for i, n in enumerate(numbers):
        length = data[2 * i + 1]
        if at + length > len(data):
            raise ValueError(f"track {n} announces {length} bytes; the data ends before")
        out[n] = Track(n, data[2 * i], data[at : at + length])
        at += length
    return out


class Stripe:
    def __init__(self, reader: "Reader") -> None:
        self._r = reader

    def read(self, tracks: Iterable[int] = (1, 2, 3), raw: bool = False) -> Dict[int, Track]:
        """The tracks asked for (1, 2 and/or 3), by number; `raw` for the recorded bits."""
        export = "Vemo_ReadMagcardUNDecode" if raw else "Vemo_ReadMagcardDecode"
        numbers = tuple(sorted(set(tracks)))
        selection = _SELECTIONS.get(numbers)
        if selection is None:
            raise ArgumentError(export, f"tracks {list(tracks)}: one or more of 1, 2, 3")
        length = ctypes.c_int(0)
        out = ctypes.create_string_buffer(_DATA_SIZE)
        record = self._r._command(export, 0x30 + selection, ctypes.byref(length), out)
        try:
            return split_tracks(numbers, out.raw[: max(0, min(length.value, _DATA_SIZE))])
        except ValueError as e:
            raise LinkError(export, _BAD_LENGTH, record, str(e)) from None

    def clear(self) -> None:
        """Empties the unit's track buffer."""
        self._r._command("Vemo_ClearMagCardData")
