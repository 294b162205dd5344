"""The reader: its port, and one call of a library function with its record and result."""

from __future__ import annotations

import ctypes
import grp
import os
import threading
from types import TracebackType
from typing import Any, Optional, Type

from . import _lib, _texts
from .errors import PortError, Results, error_for

# The line speeds the unit supports, in bit/s.
LINE_SPEEDS = (2400, 4800, 9600, 19200, 38400, 57600, 115200)
_BAD_SPEED = 2  # VEMO_OPEN_BAD_SPEED
_NO_PERMISSION = 4  # VEMO_OPEN_NO_PERMISSION


def announced_link() -> str:
    """Where a running vemo-sim announces its port: $XDG_RUNTIME_DIR/vemo-sim.tty, or
    /tmp/vemo-sim.tty without XDG_RUNTIME_DIR."""
    return os.path.join(os.environ.get("XDG_RUNTIME_DIR") or "/tmp", "vemo-sim.tty")


class _Port:
    """The one port of the process: the driver serves one port at a time, and every open while
    it is open returns its handle.  Readers of the same port share it; the last one to close
    closes it."""

    def __init__(self) -> None:
        self.lock = threading.Lock()
        self.name = ""
        self.baud = 0
        self.handle = 0
        self.users = 0
        self.generation = 0  # counts the opens: a handle of an earlier one is gone

    @staticmethod
    def key(name: str) -> str:
        return os.path.realpath(name) if os.path.isabs(name) else name

    def acquire(self, name: str, baud: int) -> int:
        libs = _lib.load()
        with self.lock:
            if self.users:
                if self.key(name) != self.key(self.name) or baud != self.baud:
                    raise PortError(
                        "Vemo_CommOpenWithBaud",
                        f"cannot open {name} at {baud} bit/s: this process has {self.name} open "
                        f"at {self.baud} bit/s, and the driver serves one port per process",
                    )
                self.users += 1
                return self.handle
            handle: Optional[int] = libs.driver.Vemo_CommOpenWithBaud(os.fsencode(name), baud)
            if not handle:
                reason: int = libs.driver.Vemo_CommLastOpenError()
                group = _device_group(name) if reason == _NO_PERMISSION else ""
                why = _texts.open_text(reason, name, group)
                raise PortError(
                    "Vemo_CommOpenWithBaud", f"cannot open {name} at {baud} bit/s: {why}", reason
                )
            self.name, self.baud, self.handle, self.users = name, baud, handle, 1
            self.generation += 1
            return handle

    def release(self) -> None:
        with self.lock:
            self.users -= 1
            if self.users == 0:
                _lib.load().driver.Vemo_CommClose(self.handle)
                self.handle = 0

    def sole_user(self) -> bool:
        with self.lock:
            return self.users == 1


_port = _Port()


def _device_group(name: str) -> str:
    try:
        return grp.getgrgid(os.stat(name).st_gid).gr_name
    except (OSError, KeyError):
        return ""


class Reader:
    """A card reader on a serial port.

    ``Reader("/dev/ttyUSB0", baud=9600, address=None)`` opens the port (exclusively: no other
    process can open it meanwhile); without a port it takes the one a running ``vemo-sim``
    announces.  ``address`` 0..8 puts that device address into every frame (units that share a
    line); None sends frames without it.  Use it as a context manager, or call close().

    The methods are grouped as the card families are: ``reader.machine``, ``reader.stripe``,
    ``reader.contact``, ``reader.cpu``, ``reader.sam``, ``reader.memory``, ``reader.contactless``,
    ``reader.mifare``, ``reader.mifare_s70``, ``reader.ultralight``, ``reader.type_a``,
    ``reader.type_b``, ``reader.iso15693``, ``reader.debit``, ``reader.social_security``,
    ``reader.payment``, and ``reader.id_card_number()``.

    Calls may come from several threads: the driver runs one command at a time, and the GIL is
    released while a call waits for the unit.  ``last_record`` is the communication record of
    the last command that finished; every exception carries the record of its own call.
    """

    def __init__(
        self, port: Optional[str] = None, baud: int = 9600, address: Optional[int] = None
    ) -> None:
        from . import contact, flows, iso14443, iso15693, machine, memory, mifare, payment, stripe
        from ._checks import number

        if baud not in LINE_SPEEDS:
            raise PortError(
                "Vemo_CommOpenWithBaud",
                f"{baud} bit/s: the unit supports {' '.join(map(str, LINE_SPEEDS))} bit/s",
                _BAD_SPEED,
            )
        if address is not None:
            number("Reader", "address", address, 0, 8)
        if port is None:
            port = announced_link()
            if not os.path.exists(port):
                raise PortError(
                    "Reader",
                    f"no running vemo-sim found at {port}: start one, or name the unit's port",
                )
        self._driver = _lib.load().driver
        self._port_name = port
        self._baud = baud
        self._address = address
        self._use_addr = 0 if address is None else 1
        self._mac_addr = 0 if address is None else address
        self._state = threading.Condition()
        self._busy = 0
        self._closed = False
        self._last_record = ""
        self._handle = _port.acquire(port, baud)

        self.machine = machine.Machine(self)
        self.stripe = stripe.Stripe(self)
        self.contact = contact.ContactStation(self)
        self.cpu = contact.CpuCard(self)
        self.sam = contact.SamSlots(self)
        self.memory = memory.MemoryCards(self)
        self.contactless = mifare.Contactless(self)
        self.mifare = mifare.MifareClassic(self, mifare.S50)
        self.mifare_s70 = mifare.MifareClassic(self, mifare.S70)
        self.ultralight = mifare.UltraLight(self)
        self.type_a = iso14443.Iso14443(self, "A")
        self.type_b = iso14443.Iso14443(self, "B")
        self.iso15693 = iso15693.Iso15693(self)
        self.debit = flows.Debit(self)
        self.social_security = flows.SocialSecurity(self)
        self.payment = payment.Payment(self)

    def id_card_number(self) -> str:
        """The ten-digit number of the ID card in the RF field."""
        from .flows import id_card_number

        return id_card_number(self)

    # ---- the port -----------------------------------------------------------------------------
    @property
    def port(self) -> str:
        return self._port_name

    @property
    def baud(self) -> int:
        return self._baud

    @property
    def address(self) -> Optional[int]:
        return self._address

    @property
    def closed(self) -> bool:
        return self._closed

    @property
    def last_record(self) -> str:
        """The communication record of the last command that finished ("TX: ..." / "RX: ..."
        lines); "" after a card flow, whose exchanges the library does not record."""
        with self._state:
            return self._last_record

    @property
    def library_version(self) -> str:
        """The driver's version text (no traffic to the unit)."""
        out = ctypes.create_string_buffer(64)
        self._run("Vemo_GetSysVersion", lambda handle: self._driver.Vemo_GetSysVersion(handle, out))
        return out.value.decode("ascii", "replace")

    def close(self) -> None:
        """Closes the port once the calls in progress on other threads have returned."""
        with self._state:
            if self._closed:
                return
            self._closed = True
            while self._busy:
                self._state.wait()
        _port.release()

    def __enter__(self) -> "Reader":
        return self

    def __exit__(
        self,
        kind: Optional[Type[BaseException]],
        value: Optional[BaseException],
        traceback: Optional[TracebackType],
    ) -> None:
        self.close()

    def __repr__(self) -> str:
        state = "closed" if self._closed else "open"
        return f"<vemo.Reader {self._port_name} {self._baud} bit/s address {self._address} {state}>"

    def _reopen(self, baud: int) -> None:
        """Follows the unit to a new line speed."""
        with self._state:
            if self._busy:
                raise PortError("Reader", "other calls are in progress on this reader")
            _port.release()
            try:
                self._handle = _port.acquire(self._port_name, baud)
            except PortError:
                self._closed = True
                raise
            self._baud = baud

    def _can_reopen(self) -> bool:
        return _port.sole_user()

    def _port_generation(self) -> int:
        return _port.generation

    # ---- one call -----------------------------------------------------------------------------
    def _run(self, call: str, invoke: Any, results: Results = Results.COMMAND) -> int:
        """Runs `invoke(handle)` (a call without record) and raises for its result."""
        with self._state:
            if self._closed:
                raise PortError(call, "the reader is closed")
            self._busy += 1
            handle = self._handle
        try:
            rc: int = invoke(handle)
        finally:
            with self._state:
                self._busy -= 1
                self._state.notify_all()
        if rc != 0:
            raise error_for(call, rc, results)
        return rc

    def _command(self, export: str, *args: Any, results: Results = Results.COMMAND) -> str:
        """One unit command: `export`(handle, UseAddr, MacAddr, *args, CommRecord); returns its
        record."""
        return self._call(export, True, True, args, results)

    def _call(
        self, export: str, addressed: bool, recorded: bool, args: Any, results: Results
    ) -> str:
        function = getattr(self._driver, export)
        record = ctypes.create_string_buffer(_lib.RECORD_MAX) if recorded else None
        head = (self._use_addr, self._mac_addr) if addressed else ()
        tail = (record,) if recorded else ()
        with self._state:
            if self._closed:
                raise PortError(export, "the reader is closed")
            self._busy += 1
            handle = self._handle
        try:
            rc: int = function(handle, *head, *args, *tail)
        finally:
            text = record.value.decode("ascii", "replace") if record is not None else ""
            with self._state:
                self._busy -= 1
                self._last_record = text
                self._state.notify_all()
        if rc != 0:
            raise error_for(export, rc, results, text)
        return text
