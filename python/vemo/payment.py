"""The payment-card engine's flows on a bank card, at the contact station or (rf=True) as a
Type A card in the RF field.

The engine reaches the card through callbacks the driver registers with a card-number read;
each flow here makes that read first when the engine's callbacks do not yet drive this port's
interface.  The engine keeps one card's data for the whole process, so this module runs one of
its flows at a time."""

from __future__ import annotations

import ctypes
import threading
from dataclasses import dataclass
from typing import TYPE_CHECKING, Any, Callable, Dict, List, Optional, Tuple

from . import _checks, _lib, tlv
from ._checks import BytesLike
from .errors import ArgumentError, PaymentError, Results

if TYPE_CHECKING:
    from .reader import Reader

CARDNO_MAX = 36
NAME_MAX = 26
TRACK1_MAX = 79
IDNUMBER_SIZE = 40
FIELD55_MAX = 400
TRADE_RECORD_MAX = 10600
ISSUER_DATA_MAX = 1024  # bytes: 2048 hexadecimal characters
AMOUNT_MAX = 999_999_999_999  # 12 BCD digits of minor units
GOODS = 0x00

_MISSING = -1  # the engine's result for missing or malformed data

_flow_lock = threading.RLock()
# (port generation, rf) of the last card-number read: the interface the callbacks now drive.
_registered: Optional[Tuple[int, bool]] = None


@dataclass(frozen=True)
class CardNumber:
    """Track-2 equivalent data (tag 57) and what it holds."""

    track2: bytes
    pan: str  # the card number's digits
    expiry: str  # YYMM ("" when the data holds no separator)
    service_code: str

    @staticmethod
    def of(track2: bytes) -> "CardNumber":
        digits = track2.hex().upper()
        pan, separator, rest = digits.partition("D")
        if not separator:
            return CardNumber(track2, pan.rstrip("F"), "", "")
        return CardNumber(track2, pan, rest[:4], rest[4:7])


@dataclass(frozen=True)
class Arqc:
    """An authorisation request cryptogram and the data that goes online with it."""

    field55: Dict[str, bytes]  # field 55 by tag: "9F26" the cryptogram, "9F36" the ATC, ...
    field55_data: bytes  # field 55 as the engine wrote it
    card_number: CardNumber
    pan_sequence: int


@dataclass(frozen=True)
class Cardholder:
    name: bytes  # 5F20, or 9F0B without it
    track1: bytes  # 9F1F, track-1 discretionary data
    id_number: bytes  # 9F61
    id_type: int  # 9F62 (0..5)
    expiry: str  # 5F24, YYMMDD
    pan_sequence: int  # 5F34
    card_number: CardNumber
    field55: Dict[str, bytes]
    field55_data: bytes
    balance: int  # electronic cash, in minor units
    balance_limit: int
    single_limit: int


@dataclass(frozen=True)
class LogEntry:
    amount: int  # minor units
    amount_other: int
    country: str  # 9F1A
    date: str  # YYMMDD
    type: str  # 9C, two digits
    time: str  # HHMMSS
    currency: str  # 5F2A
    merchant: str  # 9F4E, 20 characters
    atc: int


@dataclass(frozen=True)
class ScriptOutcome:
    done: bool
    failed_command: int  # the number of the failing command (15: 15 or later); 0 when done
    script_id: bytes


@dataclass(frozen=True)
class ScriptResult:
    """The second GENERATE AC's field 55, and how each issuer script went (DF31)."""

    field55: Dict[str, bytes]
    field55_data: bytes
    scripts: List[ScriptOutcome]


def amount_bcd(call: str, amount: int) -> bytes:
    return bytes.fromhex(f"{_checks.number(call, 'amount', amount, 0, AMOUNT_MAX):012d}")


def _bcd_number(call: str, data: bytes) -> int:
    digits = data.hex()
    if not digits.isdigit():
        raise PaymentError(call, _MISSING, reason=f"{data.hex()} is not a BCD amount")
    return int(digits)


def _field55(call: str, data: bytes) -> Dict[str, bytes]:
    try:
        return tlv.parse(data)
    except ValueError as e:
        raise PaymentError(call, _MISSING, reason=f"field 55: {e}") from None


_LOG_FIELDS = "PQRSTUVWX"


def parse_log(call: str, text: str) -> List[LogEntry]:
    """The engine's transaction-log text: "%02d%03d" (entries, characters per entry), then each
    entry as lettered fields (P amount, Q amount other, R country, S date, T type, U time,
    V currency, W merchant, X ATC), each a letter, three digits of length and the value."""

    def broken(why: str) -> PaymentError:
        return PaymentError(call, _MISSING, reason=f"transaction log: {why}")

    if len(text) < 5 or not text[:5].isdigit():
        raise broken(f"no count at its start: {text[:16]!r}")
    count, size = int(text[:2]), int(text[2:5])
    body = text[5:]
    if len(body) != count * size:
        raise broken(f"{count} entries of {size} characters announced, {len(body)} follow")
    entries = []
    for n in range(count):
        entry, fields, at = body[n * size : (n + 1) * size], {}, 0
        for letter in _LOG_FIELDS:
            if entry[at : at + 1] != letter or not entry[at + 1 : at + 4].isdigit():
                raise broken(f"entry {n + 1}: no field {letter} at {at}")
            length = int(entry[at + 1 : at + 4])
            fields[letter] = entry[at + 4 : at + 4 + length]
            at += 4 + length
        try:
            entries.append(
                LogEntry(
                    int(fields["P"]),
                    int(fields["Q"]),
                    fields["R"],
                    fields["S"],
                    fields["T"],
                    fields["U"],
                    fields["V"],
                    fields["W"],
                    int(fields["X"]),
                )
            )
        except ValueError:
            raise broken(f"entry {n + 1}: an amount or ATC that is not a number") from None
    return entries


def _script_outcomes(field55: Dict[str, bytes]) -> List[ScriptOutcome]:
    results = field55.get("DF31", b"")
    out = []
    for at in range(0, len(results) - 4, 5):
        state = results[at]
        out.append(ScriptOutcome(state >> 4 == 2, state & 0x0F, results[at + 1 : at + 5]))
    return out


class Payment:
    def __init__(self, reader: "Reader") -> None:
        self._r = reader

    def _engine(self, export: str, *args: Any) -> None:
        function = getattr(_lib.load().engine, export)
        self._r._run(export, lambda handle: function(*args), Results.ENGINE)

    def _read_number(self, rf: bool) -> CardNumber:
        global _registered
        length = ctypes.c_int(0)
        out = ctypes.create_string_buffer(CARDNO_MAX)
        export = "Vemo_TypeAReadICCardNum" if rf else "Vemo_ReadICCardNum"
        self._r._call(export, True, False, (ctypes.byref(length), out), Results.ENGINE)
        _registered = (self._r._port_generation(), rf)
        return CardNumber.of(out.raw[: max(0, min(length.value, CARDNO_MAX))])

    def _prepare(self, rf: bool) -> None:
        if _registered != (self._r._port_generation(), rf):
            self._read_number(rf)

    def card_number(self, rf: bool = False) -> CardNumber:
        """The card's track-2 equivalent data (power-on, application selection, records); the
        card stays powered."""
        with _flow_lock:
            return self._read_number(rf)

    def arqc(self, amount: int, transaction_type: int = GOODS, rf: bool = False) -> Arqc:
        """GENERATE AC for an ARQC over `amount` (minor units); the card keeps the transaction
        open for issuer_scripts()."""
        call = "pboc_get55data"
        bcd = amount_bcd(call, amount)
        _checks.number(call, "transaction_type", transaction_type, 0, 255)
        with _flow_lock:
            self._prepare(rf)
            pan_seq = ctypes.create_string_buffer(1)
            number = ctypes.create_string_buffer(CARDNO_MAX)
            number_len = ctypes.c_int(0)
            f55 = ctypes.create_string_buffer(FIELD55_MAX)
            f55_len = ctypes.c_int(0)
            self._engine(
                call,
                transaction_type,
                bcd,
                pan_seq,
                number,
                ctypes.byref(number_len),
                f55,
                ctypes.byref(f55_len),
            )
        data = f55.raw[: max(0, min(f55_len.value, FIELD55_MAX))]
        card = CardNumber.of(number.raw[: max(0, min(number_len.value, CARDNO_MAX))])
        return Arqc(_field55(call, data), data, card, pan_seq.raw[0])

    def arqc_field55(
        self, amount: int, transaction_type: int = GOODS, rf: bool = False
    ) -> Dict[str, bytes]:
        """The cryptogram flow of arqc() with only field 55 as its result."""
        call = "pboc_genarqc"
        bcd = amount_bcd(call, amount)
        _checks.number(call, "transaction_type", transaction_type, 0, 255)
        with _flow_lock:
            self._prepare(rf)
            f55 = ctypes.create_string_buffer(FIELD55_MAX)
            f55_len = ctypes.c_int(0)
            self._engine(call, transaction_type, bcd, f55, ctypes.byref(f55_len))
        return _field55(call, f55.raw[: max(0, min(f55_len.value, FIELD55_MAX))])

    def cardholder(
        self, amount: int = 0, transaction_type: int = GOODS, rf: bool = False
    ) -> Cardholder:
        """The cardholder's data, the cryptogram flow's field 55 and the electronic cash."""
        call = "pboc_geticinformation"
        bcd = amount_bcd(call, amount)
        _checks.number(call, "transaction_type", transaction_type, 0, 255)
        b = ctypes.create_string_buffer
        name, track1, id_number = b(NAME_MAX), b(TRACK1_MAX), b(IDNUMBER_SIZE)
        id_type, expiry, pan_seq, number = b(1), b(3), b(1), b(CARDNO_MAX)
        f55, balance, limit, single = b(FIELD55_MAX), b(6), b(6), b(6)
        name_len, track1_len, id_len, number_len, f55_len = (ctypes.c_int(0) for _ in range(5))
        with _flow_lock:
            self._prepare(rf)
            self._engine(
                call,
                transaction_type,
                bcd,
                name,
                ctypes.byref(name_len),
                track1,
                ctypes.byref(track1_len),
                id_number,
                ctypes.byref(id_len),
                id_type,
                expiry,
                pan_seq,
                number,
                ctypes.byref(number_len),
                f55,
                ctypes.byref(f55_len),
                balance,
                limit,
                single,
            )

        def cut(buffer: Any, length: Any) -> bytes:
            raw: bytes = buffer.raw
            return raw[: max(0, min(length.value, len(raw)))]

        data = cut(f55, f55_len)
        return Cardholder(
            cut(name, name_len),
            cut(track1, track1_len),
            cut(id_number, id_len),
            id_type.raw[0],
            expiry.raw.hex(),
            pan_seq.raw[0],
            CardNumber.of(cut(number, number_len)),
            _field55(call, data),
            data,
            _bcd_number(call, balance.raw),
            _bcd_number(call, limit.raw),
            _bcd_number(call, single.raw),
        )

    def balance(self, rf: bool = False) -> int:
        """The electronic-cash balance in minor units."""
        call = "pboc_electronicbalance"
        out = ctypes.create_string_buffer(6)
        with _flow_lock:
            self._prepare(rf)
            self._engine(call, out)
        return _bcd_number(call, out.raw)

    def transaction_log(self, rf: bool = False) -> List[LogEntry]:
        """The card's transaction log, as the card keeps it (newest first)."""
        call = "pboc_gettraderecord"
        out = ctypes.create_string_buffer(TRADE_RECORD_MAX)
        with _flow_lock:
            self._prepare(rf)
            self._engine(call, out)
        return parse_log(call, out.value.decode("latin-1"))

    def issuer_scripts(self, auth_code: str = "00", issuer_data: BytesLike = b"") -> ScriptResult:
        """Completes the transaction of the last arqc()/cardholder() with the issuer's answer:
        its authorisation response code and its field-55 data (issuer authentication data 91,
        scripts 71 and 72).  The card is powered off afterwards."""
        call = "pboc_arqcexeicscript"
        if len(auth_code) != 2 or not auth_code.isascii() or not auth_code.isprintable():
            raise ArgumentError(call, f"auth_code {auth_code!r}: two characters, like '00'")
        data = _checks.data(call, "issuer_data", issuer_data, 0, ISSUER_DATA_MAX)
        f55 = ctypes.create_string_buffer(FIELD55_MAX)
        f55_len = ctypes.c_int(0)
        with _flow_lock:
            issuer = data.hex().upper().encode("ascii")
            self._engine(call, auth_code.encode("ascii"), issuer, f55, ctypes.byref(f55_len))
        raw = f55.raw[: max(0, min(f55_len.value, FIELD55_MAX))]
        tags = _field55(call, raw)
        return ScriptResult(tags, raw, _script_outcomes(tags))


LogHandler = Callable[[str, int, str], None]
_LOG_CALLBACK = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p)
_log_callback: Optional[Any] = None  # kept alive while the engine holds it


def set_log_handler(handler: Optional[LogHandler]) -> None:
    """Hands the engine's log (source, level 0 information / 2 error, text) to `handler`, from
    whatever thread runs the flow; None stops it."""
    global _log_callback

    def forward(source: Optional[bytes], level: int, text: Optional[bytes]) -> None:
        assert handler is not None
        handler((source or b"").decode("latin-1"), level, (text or b"").decode("latin-1"))

    callback = _LOG_CALLBACK(forward) if handler is not None else None
    with _flow_lock:
        address = ctypes.cast(callback, ctypes.c_void_p) if callback is not None else None
        _lib.load().engine.pboc_setcallback(b"pboc_writelog", address)
        _log_callback = callback
