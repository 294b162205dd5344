"""The contact station at the IC-card position, the CPU card in it, and the SIM/SAM slots."""

from __future__ import annotations

import ctypes
import enum
from dataclasses import dataclass
from typing import TYPE_CHECKING, Optional

from . import _checks
from ._checks import BytesLike

if TYPE_CHECKING:
    from .reader import Reader

APDU_MAX = 290  # the longest command APDU of the contact exports
_ATR_SIZE = 254
_RESPONSE_SIZE = 300
_DATA_SIZE = 32


class Voltage(enum.IntEnum):
    V1_8 = 0
    V3_0 = 1
    V5_0 = 2


class ContactType(enum.IntEnum):
    """What ContactStation.detect() finds."""

    AT24C01 = 0x30
    AT24C02 = 0x31
    AT24C04 = 0x32
    AT24C08 = 0x33
    AT24C16 = 0x34
    AT24C32 = 0x35
    AT24C64 = 0x36
    AT45DB041 = 0x37
    AT88SC102 = 0x38
    AT88SC1604 = 0x39  # unequal application zones
    AT88SC1608 = 0x3A
    SLE4442 = 0x3B
    SLE4428 = 0x3C
    CPU_T0 = 0x3D
    CPU_T1 = 0x3E
    AT88SC1604_EQUAL = 0x3F  # equal application zones
    UNKNOWN = 0xFF


@dataclass(frozen=True)
class Activation:
    """A card's answer to reset, with the protocol the unit reports (card_type 0x30 T=0, 0x31
    T=1)."""

    atr: bytes
    card_type: int

    @property
    def protocol(self) -> Optional[int]:
        """0 or 1 (T=0, T=1); None for a type byte the unit does not define."""
        return {0x30: 0, 0x31: 1}.get(self.card_type)


class ContactStation:
    def __init__(self, reader: "Reader") -> None:
        self._r = reader

    def detect(self) -> int:
        """The kind of card at the station (a ContactType)."""
        out = ctypes.create_string_buffer(_DATA_SIZE)
        self._r._command("Vemo_AutoDetectContactICC", out)
        return out.raw[0]

    def power_on(self, voltage: int = Voltage.V5_0) -> None:
        """Powers the station without reading an answer to reset."""
        call = "Vemo_IcCardPowerOn"
        self._r._command(call, _checks.digit(call, "voltage", voltage, 0, 2))

    def power_off(self) -> None:
        self._r._command("Vemo_IcCardPowerOff")

    def open_pcsc(self) -> None:
        """Hands the card at the station to the computer's PC/SC interface."""
        self._r._command("Vemo_PCSCControl", 0x30)

    def close_pcsc(self) -> None:
        """Takes the card back from the PC/SC interface."""
        self._r._command("Vemo_PCSCControl", 0x31)


class _ChipCard:
    """What the CPU card at the station and a card in a SIM slot have in common."""

    _prefix = ""

    def __init__(self, reader: "Reader") -> None:
        self._r = reader

    def activate(self, voltage: Optional[int] = None) -> Activation:
        """Resets the card (at the unit's default voltage, or at `voltage`)."""
        card_type = ctypes.create_string_buffer(1)
        atr = ctypes.create_string_buffer(_ATR_SIZE)
        length = ctypes.create_string_buffer(1)
        if voltage is None:
            self._r._command(f"Vemo_{self._prefix}CardActivate", card_type, atr, length)
        else:
            call = f"Vemo_{self._prefix}CardActivateWithVoltage"
            pm = _checks.digit(call, "voltage", voltage, 0, 2)
            self._r._command(call, pm, card_type, atr, length)
        return Activation(atr.raw[: length.raw[0]], card_type.raw[0])

    def apdu(self, command: BytesLike, protocol: int = 0) -> bytes:
        """Sends one command APDU in T=0 (protocol 0) or T=1; returns the response with its
        status word SW1 SW2, which is not judged here."""
        call = f"Vemo_{self._prefix}T{_checks.number('apdu', 'protocol', protocol, 0, 1)}Apdu"
        data = _checks.data(call, "command", command, 0, APDU_MAX)
        response = ctypes.create_string_buffer(_RESPONSE_SIZE)
        length = ctypes.c_int(0)
        self._r._command(call, len(data), data, response, ctypes.byref(length))
        return response.raw[: max(0, min(length.value, _RESPONSE_SIZE))]

    def power_off(self) -> None:
        self._r._command(f"Vemo_{self._prefix}CardPowerOff")


class CpuCard(_ChipCard):
    """The CPU card at the contact station."""

    _prefix = "Cpu"


class SamSlots(_ChipCard):
    """The card in the selected SIM/SAM slot (select() chooses it; the unit keeps the choice)."""

    _prefix = "Sim"

    def select(self, slot: int) -> None:
        """Slot 1..10 (SIM1..SIM10)."""
        call = "Vemo_SelectSimSlot"
        self._r._command(call, 0x30 + _checks.number(call, "slot", slot, 1, 10) - 1)
