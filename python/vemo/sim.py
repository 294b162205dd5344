"""The virtual card reader for tests: a vemo-sim process of its own, with a private link and
control socket, stopped by its process id when the unit is stopped, when the program exits,
and when the process that started it dies."""

from __future__ import annotations

import atexit
import ctypes
import itertools
import json
import os
import selectors
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import weakref
from types import TracebackType
from typing import Any, Callable, Dict, List, Optional, Sequence, Type

from . import _lib
from .reader import LINE_SPEEDS, Reader

_PR_SET_PDEATHSIG = 1


class SimError(RuntimeError):
    """The virtual unit did not start, or stopped answering its control socket."""


class ControlError(SimError):
    """The virtual unit refused a control line; `answer` is its "error: ..." text."""

    def __init__(self, line: str, answer: str) -> None:
        super().__init__(f"{line!r}: {answer}")
        self.line = line
        self.answer = answer


def find_program() -> str:
    """vemo-sim: $VEMO_SIM, else the one beside the libraries (a build folder, or the bin/ of
    their install prefix), else the first on PATH."""
    given = os.environ.get("VEMO_SIM")
    if given:
        if not os.access(given, os.X_OK):
            raise SimError(f"VEMO_SIM={given} is not an executable program")
        return given
    try:
        folder = _lib.load().directory
    except _lib.LibraryNotFound:
        folder = ""
    if folder:
        for up in (os.curdir, os.pardir, os.path.join(os.pardir, os.pardir)):
            bin_dir = up if up == os.curdir else os.path.join(up, "bin")
            path = os.path.normpath(os.path.join(folder, bin_dir, "vemo-sim"))
            if os.access(path, os.X_OK):
                return path
    found = shutil.which("vemo-sim")
    if found is None:
        raise SimError("no vemo-sim found: install vemo-tools, or set VEMO_SIM to the program")
    return found


def _die_with_parent(parent: int) -> Callable[[], None]:
    libc = ctypes.CDLL(None, use_errno=True)

    def arrange() -> None:  # runs in the child between fork and exec
        libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)
        if os.getppid() != parent:  # the parent died before the line above
            os._exit(1)

    return arrange


# Units still running when the interpreter exits are stopped then.
_running: "weakref.WeakSet[VirtualUnit]" = weakref.WeakSet()


@atexit.register
def _stop_all() -> None:
    for unit in list(_running):
        unit.stop()


class VirtualUnit:
    """A vemo-sim of its own.

    ``box``: card ids for the card box (one card each, e.g. ``["white-card"] * 20``);
    ``operator``: card ids a stand-in inserts when entry is enabled, and who takes cards from
    the gate (``[]``: a stand-in with empty hands; None: nobody at the gate); ``baud``,
    ``pace`` (send and take bytes at the line speed), ``address`` (0..8, None: frames without
    address), ``cards`` (a folder of card files instead of the installed ones), ``link`` (where
    to put the port's link; default a private folder).

    ``with VirtualUnit(box=["bank-debit"]) as unit, unit.reader() as reader: ...``

    The system ends vemo-sim when the thread that started it ends (so that a killed test run
    leaves none behind): start units from a thread that outlives them, such as the main one.
    """

    def __init__(
        self,
        box: Sequence[str] = (),
        operator: Optional[Sequence[str]] = None,
        baud: int = 9600,
        pace: bool = False,
        address: Optional[int] = None,
        cards: Optional[str] = None,
        link: Optional[str] = None,
        program: Optional[str] = None,
        timeout: float = 10.0,
    ) -> None:
        if baud not in LINE_SPEEDS:
            raise ValueError(f"baud {baud}: one of {', '.join(map(str, LINE_SPEEDS))}")
        if address is not None and not 0 <= address <= 8:
            raise ValueError(f"address {address}: 0..8 or None")
        for card in itertools.chain(box, operator or ()):
            if not card or not isinstance(card, str) or any(c.isspace() for c in card):
                raise ValueError(f"card id {card!r}: a word without spaces")
        self.box = list(box)
        self.operator = None if operator is None else list(operator)
        self.baud = baud
        self.pace = pace
        self.address = address
        self.cards = cards
        self.timeout = timeout
        self._program = program
        self._link = link
        self._folder = ""
        self._process: Optional["subprocess.Popen[bytes]"] = None
        self._device = ""
        self._control: Optional[socket.socket] = None
        self._lock = threading.Lock()

    # ---- life ---------------------------------------------------------------------------------
    def _arguments(self) -> List[str]:
        args = ["--quiet", "--baud", str(self.baud), "--link", self.port, "--socket", self._socket]
        if self.pace:
            args.append("--pace")
        if self.address is not None:
            args += ["--addr", str(self.address)]
        if self.cards is not None:
            args += ["--cards", self.cards]
        for card, run in itertools.groupby(self.box):
            args += ["--box", str(len(list(run))), card]
        if self.operator is not None:
            args += ["--operator", *self.operator]
        return args

    def start(self) -> "VirtualUnit":
        if self._process is not None:
            return self
        program = self._program or find_program()
        self._folder = tempfile.mkdtemp(prefix="vemo-sim-")
        if self._link is None:
            self._link = os.path.join(self._folder, "unit.tty")
        errors = open(os.path.join(self._folder, "stderr"), "w+b")
        try:
            self._process = subprocess.Popen(
                [program, *self._arguments()],
                stdin=subprocess.DEVNULL,
                stdout=subprocess.PIPE,
                stderr=errors,
                preexec_fn=_die_with_parent(os.getpid()),
            )
            _running.add(self)
            self._device = self._first_line(errors)
        except BaseException:
            self.stop()
            raise
        finally:
            errors.close()
        return self

    def _first_line(self, errors: Any) -> str:
        """The port vemo-sim prints once its link and control socket are in place."""
        assert self._process is not None and self._process.stdout is not None
        out = self._process.stdout
        deadline = time.monotonic() + self.timeout
        line = b""
        with selectors.DefaultSelector() as waiting:
            waiting.register(out, selectors.EVENT_READ)
            while not line.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not waiting.select(left):
                    raise SimError(f"vemo-sim printed no port within {self.timeout} s")
                piece = os.read(out.fileno(), 4096)
                if not piece:
                    status = self._process.wait()
                    errors.seek(0)
                    said = errors.read().decode("utf-8", "replace").strip()
                    raise SimError(f"vemo-sim ended with status {status}: {said}")
                line += piece
        return line.decode("utf-8", "replace").strip()

    def stop(self) -> None:
        """Ends vemo-sim (SIGTERM to its process id; SIGKILL if it has not ended in 5 s)."""
        with self._lock:
            if self._control is not None:
                self._control.close()
                self._control = None
        process, self._process = self._process, None
        if process is not None:
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
            if process.stdout is not None:
                process.stdout.close()
        _running.discard(self)
        if self._folder:
            shutil.rmtree(self._folder, ignore_errors=True)
            self._folder = ""

    def __enter__(self) -> "VirtualUnit":
        return self.start()

    def __exit__(
        self,
        kind: Optional[Type[BaseException]],
        value: Optional[BaseException],
        traceback: Optional[TracebackType],
    ) -> None:
        self.stop()

    @property
    def pid(self) -> int:
        if self._process is None:
            raise SimError("the virtual unit is not running")
        return self._process.pid

    @property
    def port(self) -> str:
        """The link to the unit's port: give it to Reader."""
        if self._link is None:
            raise SimError("the virtual unit has not started")
        return self._link

    @property
    def device(self) -> str:
        """The pseudo-terminal behind the link."""
        return self._device

    @property
    def _socket(self) -> str:
        return os.path.join(self._folder, "control.sock")

    def reader(self) -> Reader:
        """A Reader on this unit, at its speed and address."""
        return Reader(self.port, baud=self.baud, address=self.address)

    # ---- the control channel ------------------------------------------------------------------
    def control(self, line: str) -> str:
        """Sends one control line ("insert mifare-s50", "fault silence", "box fill 5 white-card",
        "help" lists them); returns the answer, or raises ControlError when it is refused."""
        if "\n" in line or "\r" in line:
            raise ValueError("one control line, without line ends")
        with self._lock:
            if self._process is None:
                raise SimError("the virtual unit is not running")
            try:
                if self._control is None:
                    self._control = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                    self._control.settimeout(self.timeout)
                    self._control.connect(self._socket)
                self._control.sendall(line.encode("utf-8") + b"\n")
                answer = b""
                while not answer.endswith(b"\n\n"):
                    piece = self._control.recv(65536)
                    if not piece:
                        raise SimError(f"{line!r}: vemo-sim closed its control socket")
                    answer += piece
            except OSError as e:
                if self._control is not None:
                    self._control.close()
                    self._control = None
                raise SimError(f"{line!r}: {e}") from e
        text = answer[:-2].decode("utf-8", "replace")
        if text.startswith("error"):
            raise ControlError(line, text)
        return text

    def fault(self, kind: str, *values: Any) -> None:
        """Commits a line fault on the next command: "silence", "bad-bcc", "negative", 4 ...
        (``fault("late", 300)``; "x3" or "always" among the values repeats it)."""
        self.control(" ".join(["fault", kind, *map(str, values)]))

    def insert(self, card: str) -> None:
        """Offers a card at the gate; the unit takes it in while entry is enabled."""
        self.control(f"insert {card}")

    def take(self) -> None:
        """Takes the card waiting at the gate."""
        self.control("take")

    def state(self) -> Dict[str, Any]:
        """The unit's state (channel, boxes, stations, faults ...)."""
        state: Dict[str, Any] = json.loads(self.control("state"))
        return state
