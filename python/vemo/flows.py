"""The card applications the driver composes of commands: the steps of a debit card's payment
directory and card number, the social-security card's holder data, and an ID card's number.
Their exchanges are not recorded (the library gives these calls no record)."""

from __future__ import annotations

import ctypes
from dataclasses import dataclass
from typing import TYPE_CHECKING, Any, Optional, Tuple

from .errors import Results

if TYPE_CHECKING:
    from .reader import Reader


def bcd_digits(data: bytes) -> str:
    return data.hex().upper()


class Debit:
    """The steps of a debit card at the IC-card position (T=0, activated): payment directory,
    debit application, processing options, then the card number from record 1."""

    def __init__(self, reader: "Reader") -> None:
        self._r = reader

    def _step(self, export: str, *args: Any) -> None:
        self._r._call(export, True, False, args, Results.FLOW)

    def select_directory(self) -> None:
        """SELECT 1PAY.SYS.DDF01."""
        self._step("Vemo_SelectPSE")

    def read_directory(self) -> None:
        """READ RECORD 1 of SFI 1 of the payment directory."""
        self._step("Vemo_ReadPSEDirFile")

    def select_application(self) -> None:
        """SELECT of the debit application A0 00 00 03 33 01 01 01."""
        self._step("Vemo_SelectADFFile")

    def get_processing_options(self) -> None:
        self._step("Vemo_GPOCMD")

    def read_card_number(self) -> str:
        """READ RECORD 1 of SFI 1: the card number's digits (tag 57 up to its separator)."""
        digits = ctypes.c_int(0)
        pan = ctypes.create_string_buffer(20)
        self._step("Vemo_ReadRecordFile", ctypes.byref(digits), pan)
        return bcd_digits(pan.raw)[: max(0, min(digits.value, 38))]


@dataclass(frozen=True)
class HolderInfo:
    """A social-security card's basic information; a field the card's record did not carry at
    its place is None."""

    number: Optional[str]  # the 18-character social-security number
    name: Optional[str]  # decoded from GBK, padding removed
    name_bytes: Optional[bytes]  # as the card holds it (30 bytes, GBK, padded)
    gender: Optional[int]  # the card's code ("1" male, "2" female as it is usually written)
    nation: Optional[int]  # nation code (BCD)
    birth_place: Optional[str]  # area code, 6 digits
    birth_date: Optional[str]  # YYYYMMDD


def _given(data: bytes) -> Optional[bytes]:
    return data if any(data) else None


def _text(data: Optional[bytes], encoding: str) -> Optional[str]:
    if data is None:
        return None
    return data.split(b"\0", 1)[0].decode(encoding, "replace").rstrip(" ")


class _HolderOutputs:
    def __init__(self) -> None:
        self.number = ctypes.create_string_buffer(18)
        self.name = ctypes.create_string_buffer(30)
        self.gender = ctypes.create_string_buffer(1)
        self.nation = ctypes.create_string_buffer(1)
        self.place = ctypes.create_string_buffer(3)
        self.date = ctypes.create_string_buffer(4)

    def args(self) -> Any:
        return (self.number, self.name, self.gender, self.nation, self.place, self.date)

    def info(self) -> Optional[HolderInfo]:
        fields = [_given(b.raw) for b in self.args()]
        if not any(f is not None for f in fields):
            return None
        number, name, gender, nation, place, date = fields
        return HolderInfo(
            _text(number, "ascii"),
            _text(name, "gbk"),
            name,
            gender[0] if gender else None,
            nation[0] if nation else None,
            bcd_digits(place) if place else None,
            bcd_digits(date) if date else None,
        )


class SocialSecurity:
    """A Chinese social-security card at the IC-card position.  The read_* steps want the
    application and its basic file selected; the auto_* flows activate the card themselves
    (and give None for a T=1 card, which they do not read)."""

    def __init__(self, reader: "Reader") -> None:
        self._r = reader

    def _step(self, export: str, *args: Any) -> None:
        self._r._call(export, True, False, args, Results.FLOW)

    def select_application(self) -> None:
        self._step("Vemo_SelectSocialSecurityApp")

    def select_basic_file(self) -> None:
        self._step("Vemo_SelectSocialSecurityBasicFile")

    def read_number(self) -> str:
        out = ctypes.create_string_buffer(18)
        self._step("Vemo_ReadSocialSecurityIDNum", out)
        return _text(out.raw, "ascii") or ""

    def read_name(self) -> str:
        out = ctypes.create_string_buffer(30)
        self._step("Vemo_ReadSocialSecurityName", out)
        return _text(out.raw, "gbk") or ""

    def read_gender(self) -> int:
        out = ctypes.create_string_buffer(1)
        self._step("Vemo_ReadSocialSecurityGender", out)
        return out.raw[0]

    def read_info(self) -> Optional[HolderInfo]:
        """The whole basic file; None when its record has neither known layout."""
        out = _HolderOutputs()
        self._step("Vemo_ReadSocialSecurityInfo", *out.args())
        return out.info()

    def auto_read_info(self) -> Optional[HolderInfo]:
        """Activates the card, selects the application and reads the holder data (the card
        stays powered)."""
        out = _HolderOutputs()
        self._step("Vemo_AutoReadSocialSecurityInfo", *out.args())
        return out.info()

    def auto_read_card_number(self) -> Optional[str]:
        """Activates the card and reads its card number (9 characters); powers it off."""
        out = ctypes.create_string_buffer(9)
        self._step("Vemo_AutoReadSocialSecurityCardID", out)
        return _text(_given(out.raw), "ascii")

    def auto_read_all(self) -> Tuple[Optional[HolderInfo], Optional[str]]:
        """auto_read_info, then auto_read_card_number."""
        out = _HolderOutputs()
        card = ctypes.create_string_buffer(9)
        self._step("Vemo_AutoReadSocialSecurityInfoAndCardID", *out.args(), card)
        return out.info(), _text(_given(card.raw), "ascii")


def id_card_number(reader: "Reader") -> str:
    """The ten-digit number of the ID card in the RF field."""
    out = ctypes.create_string_buffer(16)
    reader._command("Vemo_GetIdCardNo", out)
    return out.value.decode("ascii", "replace")
