"""The memory cards of the contact station: SLE4442, SLE4428, AT88SC102, AT88SC1604,
AT88SC1608, AT24C01..AT24C64 and AT45DB041.  Addresses and lengths are ints, codes and data
bytes; selectors (password index, zone, mode) are the numbers the chip's manual gives them."""

from __future__ import annotations

import ctypes
import enum
from dataclasses import dataclass
from typing import TYPE_CHECKING

from . import _checks
from ._checks import BytesLike

if TYPE_CHECKING:
    from .reader import Reader

AT45_PAGE = 264


class _Chip:
    def __init__(self, reader: "Reader") -> None:
        self._r = reader

    def _read(self, export: str, size: int, *args: int) -> bytes:
        out = ctypes.create_string_buffer(max(size, 4))
        self._r._command(export, *args, out)
        return out.raw[:size]


class SLE4442(_Chip):
    """256 bytes; the first 32 can be locked one by one; a 3-byte security code."""

    def reset(self) -> None:
        self._r._command("Vemo_SLE4442Reset")

    def verify(self, code: BytesLike) -> None:
        call = "Vemo_SLE4442VerifyPWD"
        self._r._command(call, _checks.exact(call, "code", code, 3))

    def read(self, address: int, length: int) -> bytes:
        call = "Vemo_SLE4442Read"
        _checks.number(call, "address", address, 0, 255)
        _checks.number(call, "length", length, 0, 255)
        return self._read(call, length, address, length)

    def read_protection(self) -> bytes:
        """32 bytes, one per protection bit (byte i: main-memory byte i), as the unit sends."""
        return self._read("Vemo_SLE4442ReadProtectBit", 32)

    def read_security(self) -> bytes:
        """4 bytes: the error counter and the three code bytes."""
        return self._read("Vemo_SLE4442ReadSafety", 4)

    def write(self, address: int, data: BytesLike) -> None:
        self._write("Vemo_SLE4442Write", address, data)

    def write_protection(self, address: int, data: BytesLike) -> None:
        """Locks the bytes from `address` on (data: their current content)."""
        self._write("Vemo_SLE4442WriteProtectBit", address, data)

    def _write(self, call: str, address: int, data: BytesLike) -> None:
        _checks.number(call, "address", address, 0, 255)
        d = _checks.data(call, "data", data, 0, 255)
        self._r._command(call, address, len(d), d)

    def change_code(self, code: BytesLike) -> None:
        call = "Vemo_SLE4442ChangePWD"
        self._r._command(call, _checks.exact(call, "code", code, 3))


class SLE4428(_Chip):
    """1024 bytes, each with a protection bit; a 2-byte security code."""

    def reset(self) -> None:
        self._r._command("Vemo_SLE4428Reset")

    def verify(self, code: BytesLike) -> None:
        call = "Vemo_SLE4428VerifyPWD"
        self._r._command(call, _checks.exact(call, "code", code, 2))

    def read(self, address: int, length: int) -> bytes:
        return self._ranged_read("Vemo_SLE4428Read", address, length)

    def read_protection(self, address: int, length: int) -> bytes:
        """One byte per main-memory byte from `address` on, as the unit sends them."""
        return self._ranged_read("Vemo_SLE4428ReadProtectBit", address, length)

    def _ranged_read(self, call: str, address: int, length: int) -> bytes:
        _checks.number(call, "address", address, 0, 65535)
        _checks.number(call, "length", length, 0, 255)
        return self._read(call, length, address, length)

    def write(self, address: int, data: BytesLike) -> None:
        self._write("Vemo_SLE4428Write", address, data)

    def write_protection(self, address: int, data: BytesLike) -> None:
        self._write("Vemo_SLE4428WriteProtectBit", address, data)

    def _write(self, call: str, address: int, data: BytesLike) -> None:
        _checks.number(call, "address", address, 0, 65535)
        d = _checks.data(call, "data", data, 0, 255)
        self._r._command(call, address, len(d), d)

    def change_code(self, code: BytesLike) -> None:
        call = "Vemo_SLE4428ChangePWD"
        self._r._command(call, _checks.exact(call, "code", code, 2))


class Personalisation(enum.IntEnum):
    PSEUDO = 0  # reversible pseudo-personalisation
    LEAVE_PSEUDO = 1
    FINAL = 2  # irreversible


class AT88SC102(_Chip):
    # Key sizes of write_password's index 0 (security code), 1 (zone 1 erase key), 2 (zone 2).
    KEY_SIZES = (2, 6, 4)

    def reset(self) -> None:
        self._r._command("Vemo_AT88SC102Reset")

    def verify(self, code: BytesLike) -> None:
        call = "Vemo_AT88SC102VerifyPWD"
        self._r._command(call, _checks.exact(call, "code", code, 2))

    def read(self, address: int, length: int) -> bytes:
        call = "Vemo_AT88SC102Read"
        _checks.number(call, "address", address, 0, 255)
        _checks.number(call, "length", length, 0, 255)
        return self._read(call, length, address, length)

    def erase(self, address: int, length: int) -> None:
        """Erases with the security code verified (security level 1)."""
        call = "Vemo_AT88SC102Security1Erasure"
        _checks.number(call, "address", address, 0, 255)
        _checks.number(call, "length", length, 0, 255)
        self._r._command(call, address, length)

    def erase_zone1(self, key: BytesLike) -> None:
        call = "Vemo_AT88SC102Security2ErasureApp1"
        self._r._command(call, _checks.exact(call, "key", key, 6))

    def erase_zone2(self, key: BytesLike, fuse: bool = False) -> None:
        call = "Vemo_AT88SC102Security2ErasureApp2"
        self._r._command(call, 0x31 if fuse else 0x30, _checks.exact(call, "key", key, 4))

    def write(self, address: int, data: BytesLike) -> None:
        call = "Vemo_AT88SC102Write"
        _checks.number(call, "address", address, 0, 255)
        d = _checks.data(call, "data", data, 0, 255)
        self._r._command(call, address, len(d), d)

    def write_password(self, index: int, code: BytesLike) -> None:
        """Index 0 the security code (2 bytes), 1 and 2 the erase keys of zones 1 and 2 (6 and 4
        bytes)."""
        call = "Vemo_AT88SC102WritePWD"
        pm = _checks.digit(call, "index", index, 0, 2)
        self._r._command(call, pm, _checks.exact(call, "code", code, self.KEY_SIZES[index]))

    def set_mode(self, mode: int) -> None:
        """A Personalisation."""
        call = "Vemo_AT88SC102SetMode"
        self._r._command(call, _checks.digit(call, "mode", mode, 0, 2))

    def disable_ec2(self) -> None:
        self._r._command("Vemo_AT88SC102DisableEC2")


class AT88SC1604(_Chip):
    """Password index 0 the main password, then zone 1 password, zone 1 erase password, ...
    zone 4 erase password (8); each 2 bytes."""

    def reset(self) -> None:
        self._r._command("Vemo_AT88SC1604Reset")

    def verify(self, index: int, code: BytesLike) -> None:
        call = "Vemo_AT88SC1604VerifyPWD"
        pm = _checks.digit(call, "index", index, 0, 8)
        self._r._command(call, pm, _checks.exact(call, "code", code, 2))

    def read(self, address: int, length: int) -> bytes:
        call = "Vemo_AT88SC1604Read"
        _checks.number(call, "address", address, 0, 65535)
        _checks.number(call, "length", length, 0, 255)
        return self._read(call, length, address, length)

    def erase(self, address: int, length: int) -> None:
        call = "Vemo_AT88SC1604Erasure"
        _checks.number(call, "address", address, 0, 65535)
        _checks.number(call, "length", length, 0, 255)
        self._r._command(call, address, length)

    def write(self, address: int, data: BytesLike) -> None:
        call = "Vemo_AT88SC1604Write"
        _checks.number(call, "address", address, 0, 65535)
        d = _checks.data(call, "data", data, 0, 255)
        self._r._command(call, address, len(d), d)

    def write_password(self, index: int, code: BytesLike) -> None:
        call = "Vemo_AT88SC1604WritePWD"
        pm = _checks.digit(call, "index", index, 0, 8)
        self._r._command(call, pm, _checks.exact(call, "code", code, 2))

    def personalise(self, mode: int) -> None:
        """A Personalisation."""
        call = "Vemo_AT88SC1604Personalization"
        self._r._command(call, _checks.digit(call, "mode", mode, 0, 2))


@dataclass(frozen=True)
class Fuses:
    """True: blown ('0' from the unit)."""

    fab: bool
    cma: bool
    per: bool


class AT88SC1608(_Chip):
    """Zones 0..7 are user zones 1..8 (256 bytes), 8 the 128-byte configuration zone.  Password
    index 0..7 the read passwords of zones 1..8, 8..15 their write passwords (15 also the
    master password); each 3 bytes."""

    CONFIGURATION_ZONE = 8
    LENGTH_MAX = 0x80

    def reset(self) -> None:
        self._r._command("Vemo_AT88SC1608Reset")

    def verify(self, index: int, code: BytesLike) -> None:
        call = "Vemo_AT88SC1608VerifyPWD"
        pm = 0x30 + _checks.number(call, "index", index, 0, 15)
        self._r._command(call, pm, _checks.exact(call, "code", code, 3))

    def _zone(self, call: str, zone: int, address: int, length: int) -> int:
        pm = _checks.digit(call, "zone", zone, 0, 8)
        _checks.number(call, "length", length, 0, self.LENGTH_MAX)
        last = 0x80 if zone == self.CONFIGURATION_ZONE else 255
        _checks.number(call, "address", address, 0, last)
        return pm

    def read(self, zone: int, address: int, length: int) -> bytes:
        call = "Vemo_AT88SC1608Read"
        return self._read(call, length, self._zone(call, zone, address, length), address, length)

    def write(self, zone: int, address: int, data: BytesLike) -> None:
        call = "Vemo_AT88SC1608Write"
        d = _checks.data(call, "data", data, 0, self.LENGTH_MAX)
        self._r._command(call, self._zone(call, zone, address, len(d)), address, len(d), d)

    def read_fuses(self) -> Fuses:
        fab, cma, per = (ctypes.create_string_buffer(1) for _ in range(3))
        self._r._command("Vemo_AT88SC1608ReadFUSE", fab, cma, per)
        return Fuses(fab.raw == b"0", cma.raw == b"0", per.raw == b"0")

    def write_fuses(self) -> None:
        self._r._command("Vemo_AT88SC1608WriteFUSE")

    def init_auth(self, challenge: BytesLike) -> None:
        call = "Vemo_AT88SC1608InitAuth"
        self._r._command(call, _checks.exact(call, "challenge", challenge, 8))

    def verify_auth(self, response: BytesLike) -> None:
        call = "Vemo_AT88SC1608VerifyAuth"
        self._r._command(call, _checks.exact(call, "response", response, 8))

    def write_password(self, index: int, code: BytesLike) -> None:
        call = "Vemo_AT88SC1608WritePWD"
        pm = 0x30 + _checks.number(call, "index", index, 0, 15)
        self._r._command(call, pm, _checks.exact(call, "code", code, 3))


class At24Chip(enum.IntEnum):
    AT24C01 = 0
    AT24C02 = 1
    AT24C04 = 2
    AT24C08 = 3
    AT24C16 = 4
    AT24C32 = 5
    AT24C64 = 6


class AT24C(_Chip):
    """The AT24C01..AT24C64 family: every call names the chip (At24Chip)."""

    def read(self, chip: int, address: int, length: int) -> bytes:
        call = "Vemo_AT24CXXRead"
        pm = _checks.digit(call, "chip", chip, 0, 6)
        _checks.number(call, "address", address, 0, 65535)
        _checks.number(call, "length", length, 0, 255)
        return self._read(call, length, pm, address, length)

    def write(self, chip: int, address: int, data: BytesLike) -> None:
        call = "Vemo_AT24CXXWrite"
        pm = _checks.digit(call, "chip", chip, 0, 6)
        _checks.number(call, "address", address, 0, 65535)
        d = _checks.data(call, "data", data, 0, 255)
        self._r._command(call, pm, address, len(d), d)


class AT45DB041(_Chip):
    """Flash read and written a 264-byte page at a time."""

    def reset(self) -> None:
        self._r._command("Vemo_AT45DB041Reset")

    def read_page(self, page: int) -> bytes:
        call = "Vemo_AT45DB041Read"
        return self._read(call, AT45_PAGE, _checks.number(call, "page", page, 0, 65535))

    def write_page(self, page: int, data: BytesLike) -> None:
        call = "Vemo_AT45DB041Write"
        _checks.number(call, "page", page, 0, 65535)
        self._r._command(call, page, _checks.exact(call, "data", data, AT45_PAGE))


class MemoryCards:
    def __init__(self, reader: "Reader") -> None:
        self.sle4442 = SLE4442(reader)
        self.sle4428 = SLE4428(reader)
        self.at88sc102 = AT88SC102(reader)
        self.at88sc1604 = AT88SC1604(reader)
        self.at88sc1608 = AT88SC1608(reader)
        self.at24c = AT24C(reader)
        self.at45db041 = AT45DB041(reader)
