"""One hierarchy for every failure, each carrying its result code and the texts vemo and vemo-3
show for it.

    Error
    ├── PortError       no port: it did not open, no running vemo-sim was found, or the reader
    │                   is closed (code -101)
    ├── LinkError       the exchange with the unit failed (-1, -102 to -110, -202, -998, -999)
    │   └── LinkTimeout the unit did not answer in time (-105, -106, -107)
    ├── ArgumentError   an argument out of range, found before anything was sent (-201); also a
    │                   ValueError
    ├── UnitError       the unit refused the command: its error code (1 to 255)
    └── CardError       the card refused: an ISO 15693 card error (257 to 511), or a card flow's
        │               unexpected status word (1)
        └── PaymentError the payment engine's flow failed (its result)
"""

from __future__ import annotations

import enum
from typing import Optional

from . import _texts

NO_PORT = -101
BAD_ARGUMENT = -201
_TIMEOUTS = (-105, -106, -107)
_LINK = (-1, -102, -103, -104, -105, -106, -107, -108, -109, -110, -202, -998, -999)


class Error(Exception):
    """A failed call: `code` is its result, `text_en` and `text_zh` the texts vemo and vemo-3
    show for it, `reason` what it means for this call, `call` the library function (or step)
    that failed and `record` the communication record of its exchange ("" when nothing was
    sent)."""

    def __init__(
        self,
        call: str,
        code: int,
        record: str = "",
        reason: Optional[str] = None,
        iso15693: bool = False,
    ) -> None:
        text = _texts.result_text(code, iso15693)
        self.call = call
        self.code = code
        self.text_en = text.en
        self.text_zh = text.zh
        self.reason = reason if reason is not None else text.en
        self.record = record
        super().__init__(f"{call}: {self.reason}")


class PortError(Error):
    """No port to talk on.  `open_error` is the driver's reason when an open failed
    (Vemo_CommLastOpenError: 1 bad name .. 8 other), else 0."""

    def __init__(self, call: str, reason: str, open_error: int = 0) -> None:
        super().__init__(call, NO_PORT, reason=reason)
        self.open_error = open_error


class LinkError(Error):
    """The exchange with the unit failed; the command may or may not have run."""


class LinkTimeout(LinkError):
    """The unit did not answer within the driver's limit."""


class ArgumentError(Error, ValueError):
    """An argument the library or the unit does not take; nothing was sent."""

    def __init__(self, call: str, reason: str, record: str = "") -> None:
        super().__init__(call, BAD_ARGUMENT, record, reason)


class UnitError(Error):
    """The unit answered with a negative reply; `code` is its error code."""


class CardError(Error):
    """The card refused the command or answered with an unexpected status."""


class PaymentError(CardError):
    """The payment engine's flow failed; `code` is its result."""


class Results(enum.Enum):
    """How a library function's results read."""

    COMMAND = "command"  # a unit command: 1..255 the unit's error codes
    ISO15693 = "iso15693"  # from 256 on: ISO 15693 card errors
    FLOW = "flow"  # a card application step: 1 is an unexpected status word
    ENGINE = "engine"  # the payment engine's results


# The engine keeps only the low 8 bits of a failed callback (a reader command), so 2 and 3 may
# also be the unit's codes 0x02 and 0x03.
_ENGINE_REASONS = {
    -1: "the card lacks a data object the flow needs, or did not answer 90 00",
    -2: "the engine refused an argument",
    2: "the card selected no payment application, or a reader command failed with 2",
    3: "a callback the flow needs is not registered, or a reader command failed with 3",
}


def error_for(call: str, code: int, results: Results, record: str = "") -> Error:
    """The exception for a non-zero result of `call`."""
    if results is Results.ENGINE:
        reason = _ENGINE_REASONS.get(code)
        if reason is None:
            reason = f"a reader command of the flow failed with {code} (its result's low 8 bits)"
        return PaymentError(call, code, record, reason)
    if results is Results.FLOW and code == 1:
        return CardError(call, code, record, "the card answered with another status than expected")
    if code == BAD_ARGUMENT:
        return ArgumentError(call, _texts.result_text(code).en, record)
    if code == NO_PORT:
        return PortError(call, _texts.result_text(code).en)
    if code in _TIMEOUTS:
        return LinkTimeout(call, code, record)
    if code in _LINK:
        return LinkError(call, code, record)
    if results is Results.ISO15693 and code >= _texts.ISO15693_BASE:
        return CardError(call, code, record, iso15693=True)
    if 1 <= code <= 255:
        return UnitError(call, code, record)
    return Error(call, code, record)
