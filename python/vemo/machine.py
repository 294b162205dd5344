"""The unit itself: reset, card entry and movement, status queries, line speed, LEDs."""

from __future__ import annotations

import ctypes
import enum
import time
from dataclasses import dataclass
from typing import TYPE_CHECKING, Optional, Tuple

from . import _checks
from .errors import ArgumentError

if TYPE_CHECKING:
    from .reader import Reader


class ResetMode(enum.IntEnum):
    EJECT = 0  # reset and eject the card at the front
    RETRIEVE = 1  # reset and move the card into the retrieve box
    MAGNETIC = 2  # reset and move the card to the magnetic read position
    IC = 3  # reset and move the card to the IC-card position
    STAY = 4  # the presence probe's reset


class EntryMode(enum.IntEnum):
    DISABLED = 0
    TO_MAGNETIC = 1  # accept a card, stop it at the magnetic read position
    TO_IC = 2  # ... at the IC-card position
    TO_RETRIEVE = 3  # ... and move it into the retrieve box
    TO_FRONT_HOLD = 4  # ... at the front holding position
    MAGNETIC_ONLY = 5  # magnetic cards only, to the magnetic read position
    TO_RF = 6  # ... at the contactless position
    SHAKING_ON = 7
    SHAKING_OFF = 8


class Target(enum.IntEnum):
    """Where move() takes the card."""

    MAGNETIC = 0
    IC = 1
    HOLD = 2  # front holding position
    GATE = 3  # front, not held: the card can be taken
    RETRIEVE = 4  # into the retrieve box
    CARD_BOX = 7


class StopPosition(enum.IntEnum):
    """Where entered cards stop (set_stop_position)."""

    FRONT = 0
    FRONT_CLIP = 1
    RF = 2
    IC = 3
    REAR_CLIP = 4
    RETAIN = 5


class Channel(enum.IntEnum):
    """CardPosition.channel."""

    FRONT = 0x30
    FRONT_HOLD = 0x31
    MAGNETIC = 0x32
    IC = 0x33
    REAR_HOLD = 0x34
    EMPTY = 0x35
    UNDEFINED = 0x36
    TOO_LONG = 0x39
    TOO_SHORT = 0x3A


class Stacker(enum.IntEnum):
    """CardPosition.stacker."""

    EMPTY = 0x30
    FEW = 0x31
    ENOUGH = 0x32
    FULL = 0x33


class EntryState(enum.IntEnum):
    DISABLED = 0x30
    MAGNETIC = 0x31
    IC = 0x32
    REAR_ALLOWED = 0x33
    REAR_DISABLED = 0x34


class LedMode(enum.IntEnum):
    OFF = 0
    ON = 1
    FLASHING = 2


@dataclass(frozen=True)
class CardPosition:
    channel: int  # a Channel
    stacker: int  # a Stacker
    retrieve_box_full: bool

    @property
    def card_in_channel(self) -> bool:
        return self.channel != Channel.EMPTY


@dataclass(frozen=True)
class SensorStates:
    """The twelve sensors and switches (True: 0x31)."""

    c_s1: bool
    c_s2: bool
    c_s3: bool
    c_s4: bool
    c_s5: bool  # channel sensors: a card is there
    ctksw: bool
    ksw: bool  # switches: a card is there
    card_box_has_cards: bool
    retrieve_box_full: bool
    card_box_not_pre_empty: bool
    hook_front: bool
    hook_rear: bool


_CHANNEL_VOLTS = 5.0 / 1024  # C_S1..C_S5: 10-bit converter, 5 V reference
_OTHER_VOLTS = 3.3 / 4096  # the others: 12-bit converter, 3.3 V reference


@dataclass(frozen=True)
class SensorVoltages:
    """Converter readings in the order C_S1..C_S5, card box empty, retrieve box full, card box
    pre-empty, hook front, hook rear."""

    raw: Tuple[int, ...]

    @property
    def volts(self) -> Tuple[float, ...]:
        scales = [_CHANNEL_VOLTS] * 5 + [_OTHER_VOLTS] * (len(self.raw) - 5)
        return tuple(v * scale for v, scale in zip(self.raw, scales))


_BAUD_CODES = {9600: 0x33, 19200: 0x34, 38400: 0x35}
_STATUS_SIZE = 32  # status outputs: at least 24 bytes


class Machine:
    def __init__(self, reader: "Reader") -> None:
        self._r = reader

    def _data(self, export: str, *args: int) -> bytes:
        out = ctypes.create_string_buffer(_STATUS_SIZE)
        self._r._command(export, *args, out)
        return out.raw

    def reset(self, mode: int = ResetMode.MAGNETIC) -> bytes:
        """Resets the unit; returns its reply data (the version text for MAGNETIC and IC)."""
        pm = _checks.digit("Vemo_Reset", "mode", mode, 0, 4)
        return self._data("Vemo_Reset", pm).rstrip(b"\0")

    def probe(self) -> bytes:
        """The presence probe (short limits); returns the reply data."""
        return self._data("Vemo_AutoTestMachine").rstrip(b"\0")

    def enter(self, mode: int) -> None:
        """Sets the card entry mode (EntryMode; DISABLED stops entry)."""
        self._r._command("Vemo_EnterCard", _checks.digit("Vemo_EnterCard", "mode", mode, 0, 8))

    def move(self, target: int) -> None:
        """Moves the card (Target)."""
        self._r._command("Vemo_MoveCard", _checks.digit("Vemo_MoveCard", "target", target, 0, 9))

    def eject(self) -> None:
        """Moves the card to the gate, where it can be taken."""
        self.move(Target.GATE)

    def retrieve(self) -> None:
        """Moves the card into the retrieve box."""
        self.move(Target.RETRIEVE)

    def feed(
        self, mode: int = EntryMode.TO_MAGNETIC, timeout: float = 30.0
    ) -> Optional[CardPosition]:
        """Enables entry and waits up to `timeout` seconds for a card to be taken in; returns
        where it stopped, or None when no card came (entry is disabled again then)."""
        _checks.number("feed", "mode", mode, 1, 6)
        self.enter(mode)
        deadline = time.monotonic() + timeout
        while True:
            if self.entry_state() == EntryState.DISABLED:  # the unit took a card
                return self.position()
            if time.monotonic() >= deadline:
                self.enter(EntryMode.DISABLED)
                return None
            time.sleep(0.05)

    def set_stop_position(self, position: int) -> None:
        """Where entered cards stop (StopPosition)."""
        self._r._command(
            "Vemo_setStopPos", _checks.digit("Vemo_setStopPos", "position", position, 0, 9)
        )

    def set_unit_baud(self, baud: int) -> None:
        """Changes the unit's line speed (9600, 19200 or 38400) and reopens the port at it."""
        code = _BAUD_CODES.get(baud)
        if code is None:
            raise ArgumentError(
                "Vemo_SetCommBaud", f"baud {baud}: the unit changes to 9600, 19200 or 38400"
            )
        if not self._r._can_reopen():
            raise ArgumentError(
                "Vemo_SetCommBaud", "other readers share the port: they would lose the unit"
            )
        self._r._command("Vemo_SetCommBaud", code)
        self._r._reopen(baud)

    def eot(self) -> None:
        """The end-of-transmission exchange."""
        self._r._command("Vemo_Eot")

    def led(self, number: int, mode: int) -> None:
        """LED 1 or 2: LedMode."""
        _checks.number("led", "number", number, 1, 2)
        export = "Vemo_Led1Control" if number == 1 else "Vemo_Led2Control"
        self._r._command(export, _checks.digit(export, "mode", mode, 0, 2))

    # ---- status -------------------------------------------------------------------------------
    def position(self) -> CardPosition:
        d = self._data("Vemo_CheckCardPosition")
        return CardPosition(d[0], d[1], d[2] == 0x31)

    def sensors(self) -> SensorStates:
        d = self._data("Vemo_CheckSensorStates")
        return SensorStates(*(b == 0x31 for b in d[:12]))

    def voltages(self) -> SensorVoltages:
        d = self._data("Vemo_CheckSensorVoltage")
        return SensorVoltages(tuple(d[2 * i] | d[2 * i + 1] << 8 for i in range(10)))

    def entry_state(self) -> int:
        """An EntryState."""
        return self._data("Vemo_CheckCardEntry")[0]

    def machine_id(self) -> bytes:
        return self._data("Vemo_GetMachineID")[:7]

    def retrieved_count(self) -> int:
        """Cards moved into the retrieve box since the last clear."""
        return self._data("Vemo_RecyclingCount")[0]

    def clear_retrieved_count(self) -> None:
        self._r._command("Vemo_RecyclingClear")
