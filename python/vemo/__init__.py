"""The Vemo card reader from Python: the driver (libVemo_Dll) and the payment-card engine
(libfincard) over ctypes, and the virtual unit (vemo-sim) for tests.

    import vemo

    with vemo.Reader("/dev/ttyUSB0", baud=9600) as reader:
        reader.machine.feed()
        tracks = reader.stripe.read()
"""

from . import (
    contact,
    flows,
    iso14443,
    iso15693,
    machine,
    memory,
    mifare,
    payment,
    sim,
    stripe,
    tlv,
)
from .errors import (
    ArgumentError,
    CardError,
    Error,
    LinkError,
    LinkTimeout,
    PaymentError,
    PortError,
    UnitError,
)
from .reader import LINE_SPEEDS, Reader, announced_link

__all__ = [
    "ArgumentError",
    "CardError",
    "Error",
    "LINE_SPEEDS",
    "LinkError",
    "LinkTimeout",
    "PaymentError",
    "PortError",
    "Reader",
    "UnitError",
    "announced_link",
    "contact",
    "flows",
    "iso14443",
    "iso15693",
    "machine",
    "memory",
    "mifare",
    "payment",
    "sim",
    "stripe",
    "tlv",
]
