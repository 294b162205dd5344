"""ISO 15693 vicinity cards: 4-byte blocks, addressed by UID or not (uid=None: the card in the
field answers)."""

from __future__ import annotations

import ctypes
from dataclasses import dataclass
from typing import TYPE_CHECKING, Any, Optional, Tuple

from . import _checks
from ._checks import BytesLike
from .errors import ArgumentError, Results

if TYPE_CHECKING:
    from .reader import Reader

BLOCK = 4


@dataclass(frozen=True)
class SystemInfo:
    flags1: int
    flags2: int
    uid: bytes
    dsfid: int
    afi: int
    other: bytes  # the three further bytes the card reports


class Iso15693:
    def __init__(self, reader: "Reader") -> None:
        self._r = reader

    def _run(self, export: str, *args: Any) -> None:
        self._r._call(export, False, True, args, Results.ISO15693)

    @staticmethod
    def _uid(call: str, uid: Optional[BytesLike]) -> Tuple[int, Optional[bytes]]:
        if uid is None:
            return 0, None
        return 1, _checks.exact(call, "uid", uid, 8)

    def uid(self) -> bytes:
        """The UID of the card in the field (8 bytes, in the unit's order)."""
        out = ctypes.create_string_buffer(8)
        self._run("Vemo_15693GetUid", out)
        return out.raw

    def read(self, start: int, count: int, uid: Optional[BytesLike] = None) -> bytes:
        """`count` blocks from `start` on (the blocks the card returned, 4 bytes each)."""
        return self._blocks("Vemo_15693ReadData", start, count, uid, BLOCK)

    def security(self, start: int, count: int, uid: Optional[BytesLike] = None) -> bytes:
        """The security status byte of each block from `start` on."""
        return self._blocks("Vemo_15693ReadSafeBit", start, count, uid, 1)

    def _blocks(
        self, call: str, start: int, count: int, uid: Optional[BytesLike], size: int
    ) -> bytes:
        _checks.number(call, "start", start, 0, 255)
        _checks.number(call, "count", count, 0, 255)
        use, u = self._uid(call, uid)
        out = ctypes.create_string_buffer(max(size * count, 4))
        done = ctypes.create_string_buffer(1)
        if call == "Vemo_15693ReadData":
            self._run(call, use, u, start, count, out, done)
        else:  # its block count comes before the data
            self._run(call, use, u, start, count, done, out)
        return out.raw[: min(done.raw[0], count) * size]

    def write(self, start: int, data: BytesLike, uid: Optional[BytesLike] = None) -> int:
        """Writes whole blocks from `start` on; returns how many the card wrote (fewer than
        given: a block is locked or missing)."""
        call = "Vemo_15693WriteData"
        _checks.number(call, "start", start, 0, 255)
        d = _checks.data(call, "data", data, BLOCK, 255 * BLOCK)
        if len(d) % BLOCK:
            raise ArgumentError(call, f"data has {len(d)} bytes: whole blocks of {BLOCK}")
        use, u = self._uid(call, uid)
        done = ctypes.create_string_buffer(1)
        self._run(call, use, u, start, len(d) // BLOCK, d, done)
        return done.raw[0]

    def select(self, uid: Optional[BytesLike] = None) -> None:
        call = "Vemo_15693ChooseCard"
        self._run(call, *self._uid(call, uid))

    def info(self, uid: Optional[BytesLike] = None) -> SystemInfo:
        call = "Vemo_15693GetMessage"
        out = ctypes.create_string_buffer(15)
        self._run(call, *self._uid(call, uid), out)
        d = out.raw
        return SystemInfo(d[0], d[1], d[2:10], d[10], d[11], d[12:15])

    def write_dsfid(self, dsfid: int, uid: Optional[BytesLike] = None) -> None:
        self._byte("Vemo_15693WriteDSFID", "dsfid", dsfid, uid)

    def write_afi(self, afi: int, uid: Optional[BytesLike] = None) -> None:
        self._byte("Vemo_15693WriteAFI", "afi", afi, uid)

    def lock_block(self, block: int, uid: Optional[BytesLike] = None) -> None:
        """Locks a block for good."""
        self._byte("Vemo_15693LockBlock", "block", block, uid)

    def _byte(self, call: str, name: str, value: int, uid: Optional[BytesLike]) -> None:
        _checks.number(call, name, value, 0, 255)
        self._run(call, *self._uid(call, uid), value)

    def lock_afi(self, uid: Optional[BytesLike] = None) -> None:
        call = "Vemo_15693LockAFI"
        self._run(call, *self._uid(call, uid))

    def lock_dsfid(self, uid: Optional[BytesLike] = None) -> None:
        call = "Vemo_15693LockDSFID"
        self._run(call, *self._uid(call, uid))
