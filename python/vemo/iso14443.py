"""ISO 14443 Type A and Type B CPU cards in the RF field."""

from __future__ import annotations

import ctypes
from typing import TYPE_CHECKING

from . import _checks
from ._checks import BytesLike

if TYPE_CHECKING:
    from .reader import Reader

_RESPONSE_SIZE = 300
_ANSWER_SIZE = {"A": 300, "B": 32}


class Iso14443:
    """Activate the card, exchange APDUs, then deselect or halt it."""

    def __init__(self, reader: "Reader", kind: str) -> None:
        self._r = reader
        self._kind = kind
        self._p = f"Vemo_Type{kind}_"

    @property
    def apdu_max(self) -> int:
        """The longest command APDU (one byte less when frames carry a device address)."""
        return 589 if self._r.address is not None else 590

    def _answer(self, export: str) -> bytes:
        out = ctypes.create_string_buffer(_ANSWER_SIZE[self._kind])
        length = ctypes.c_int(0)
        self._r._command(export, out, ctypes.byref(length))
        return out.raw[: max(0, min(length.value, len(out)))]

    def activate(self) -> bytes:
        """Activates the card; returns its answer to activation."""
        return self._answer(self._p + "Activate")

    def read_atr(self) -> bytes:
        """The activated card's answer to activation, again."""
        return self._answer(self._p + "ReadATR")

    def pps(self, pps0: int, pps1: int) -> None:
        """Asks for new protocol parameters (PPS0, PPS1)."""
        call = self._p + "PPSRequest"
        _checks.number(call, "pps0", pps0, 0, 255)
        _checks.number(call, "pps1", pps1, 0, 255)
        self._r._command(call, bytes((pps0, pps1)))

    def apdu(self, command: BytesLike, link: bool = True) -> bytes:
        """Sends one command APDU; returns the card's response with its status word.  `link`:
        the exchange with link (the unit's "1"), else without ("0")."""
        call = self._p + "APDU"
        data = _checks.data(call, "command", command, 0, self.apdu_max)
        response = ctypes.create_string_buffer(_RESPONSE_SIZE)
        length = ctypes.c_int(0)
        self._r._command(
            call, 0x31 if link else 0x30, data, len(data), response, ctypes.byref(length)
        )
        return response.raw[: max(0, min(length.value, _RESPONSE_SIZE))]

    def deselect(self) -> None:
        self._r._command(self._p + "Deselect")

    def halt(self) -> None:
        self._r._command(self._p + "Halt")
