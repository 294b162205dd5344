"""Contactless detection, the Mifare One S50 (1K) and S70 (4K) cards and the Mifare UltraLight,
and the unit's key EEPROM."""

from __future__ import annotations

import ctypes
import enum
from dataclasses import dataclass
from typing import TYPE_CHECKING

from . import _checks
from ._checks import BytesLike

if TYPE_CHECKING:
    from .reader import Reader

BLOCK = 16
_DATA_SIZE = 32


class ContactlessType(enum.IntEnum):
    """What Contactless.detect() finds in the RF field."""

    ULTRALIGHT = 0x30
    S50 = 0x31
    S70 = 0x32
    TYPE_A_CPU = 0x33
    DESFIRE = 0x34
    SHANGHAI_TOKEN = 0x35
    TOKEN = 0x37
    SHANGHAI_8K = 0x38
    UNKNOWN = 0xFF


class KeyType(enum.IntEnum):
    A = 0
    B = 1


class Contactless:
    def __init__(self, reader: "Reader") -> None:
        self._r = reader

    def detect(self) -> int:
        """The kind of card in the RF field (a ContactlessType)."""
        out = ctypes.create_string_buffer(_DATA_SIZE)
        self._r._command("Vemo_AutoDetectNonContactICC", out)
        return out.raw[0]


@dataclass(frozen=True)
class _Layout:
    prefix: str
    sectors: int

    def blocks(self, sector: int) -> int:
        return 16 if sector >= 32 else 4


S50 = _Layout("S50", 16)
S70 = _Layout("S70", 40)


def _int32(call: str, name: str, value: int) -> bytes:
    """A value as the card keeps it: 4 bytes, least significant first, two's complement."""
    v = _checks.number(call, name, value, -(2**31), 2**31 - 1)
    return (v & 0xFFFFFFFF).to_bytes(4, "little")


class MifareClassic:
    """A Mifare One card: S50 (sectors 0..15, blocks 0..3) or S70 (sectors 0..39; blocks 0..15
    from sector 32 on).  Detect it, authenticate a sector with load_key(), then use its blocks.
    The EEPROM calls address the unit's key memory, not the card."""

    def __init__(self, reader: "Reader", layout: _Layout) -> None:
        self._r = reader
        self._layout = layout
        self._p = f"Vemo_{layout.prefix}"

    def _block(self, call: str, sector: int, block: int) -> None:
        _checks.number(call, "sector", sector, 0, self._layout.sectors - 1)
        _checks.number(call, "block", block, 0, self._layout.blocks(sector) - 1)

    def detect(self) -> None:
        self._r._command(self._p + "DetectCard")

    def card_id(self) -> bytes:
        """The card's 4-byte serial number."""
        out = ctypes.create_string_buffer(_DATA_SIZE)
        self._r._command(self._p + "GetCardID", out)
        return out.raw[:4]

    def load_key(self, sector: int, key: BytesLike, key_type: int = KeyType.A) -> None:
        """Authenticates `sector` with a 6-byte key (KeyType A or B)."""
        call = self._p + "LoadSecKey"
        _checks.number(call, "sector", sector, 0, self._layout.sectors - 1)
        kt = _checks.digit(call, "key_type", key_type, 0, 1)
        self._r._command(call, sector, kt, _checks.exact(call, "key", key, 6))

    def read_block(self, sector: int, block: int) -> bytes:
        call = self._p + "ReadBlock"
        self._block(call, sector, block)
        out = ctypes.create_string_buffer(_DATA_SIZE)
        self._r._command(call, sector, block, out)
        return out.raw[:BLOCK]

    def write_block(self, sector: int, block: int, data: BytesLike) -> None:
        call = self._p + "WriteBlock"
        self._block(call, sector, block)
        self._r._command(call, sector, block, _checks.exact(call, "data", data, BLOCK))

    def init_value(self, sector: int, block: int, value: int) -> None:
        """Makes the block a value block holding `value` (a signed 32-bit number)."""
        self._value("InitValue", sector, block, value)

    def increment(self, sector: int, block: int, amount: int) -> None:
        self._value("Increment", sector, block, amount)

    def decrement(self, sector: int, block: int, amount: int) -> None:
        self._value("Decrement", sector, block, amount)

    def _value(self, operation: str, sector: int, block: int, value: int) -> None:
        call = self._p + operation
        self._block(call, sector, block)
        self._r._command(call, sector, block, _int32(call, "value", value))

    def halt(self) -> None:
        self._r._command(self._p + "Halt")

    def read_eeprom(self, address: int, length: int) -> bytes:
        call = self._p + "ReadEpprom"
        _checks.number(call, "address", address, 0, 65535)
        _checks.number(call, "length", length, 0, 255)
        out = ctypes.create_string_buffer(max(length, 1))
        self._r._command(call, address >> 8, address & 0xFF, length, out)
        return out.raw[:length]

    def write_eeprom(self, address: int, data: BytesLike) -> None:
        call = self._p + "WriteEpprom"
        _checks.number(call, "address", address, 0, 65535)
        d = _checks.data(call, "data", data, 0, 255)
        self._r._command(call, address >> 8, address & 0xFF, len(d), d)

    def load_key_from_eeprom(self, address: int) -> None:
        """Authenticates with the 6-byte key at `address` of the unit's EEPROM."""
        call = self._p + "ImportPswFromEpprom"
        _checks.number(call, "address", address, 0, 65535)
        self._r._command(call, address >> 8, address & 0xFF)


class UltraLight:
    """Pages 0..15 of 4 bytes."""

    def __init__(self, reader: "Reader") -> None:
        self._r = reader

    def detect(self) -> None:
        self._r._command("Vemo_ULDetectCard")

    def card_id(self) -> bytes:
        """The card's 7-byte serial number."""
        out = ctypes.create_string_buffer(_DATA_SIZE)
        self._r._command("Vemo_ULGetCardID", out)
        return out.raw[:7]

    def read(self, page: int) -> bytes:
        """16 bytes: four pages from `page` on."""
        call = "Vemo_ULReadBlock"
        _checks.number(call, "page", page, 0, 15)
        out = ctypes.create_string_buffer(_DATA_SIZE)
        self._r._command(call, page, out)
        return out.raw[:BLOCK]

    def write(self, page: int, data: BytesLike) -> None:
        """Writes 4 bytes into `page`."""
        call = "Vemo_ULWriteBlock"
        _checks.number(call, "page", page, 0, 15)
        d = _checks.exact(call, "data", data, 4)
        self._r._command(call, page, d + bytes(BLOCK - 4))

    def halt(self) -> None:
        self._r._command("Vemo_ULHalt")
