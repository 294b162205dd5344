"""What the package's tests share: the card files of the virtual unit, read the way its own
tests read them, so a test compares the reader's answers with what the card holds."""

from __future__ import annotations

import json
import pathlib
from typing import Any, Dict

SOURCE = pathlib.Path(__file__).resolve().parents[2]
FIXTURES = SOURCE / "sim" / "fixtures"


def card_file(card_id: str) -> Dict[str, Any]:
    with open(FIXTURES / f"{card_id}.json", encoding="utf-8") as f:
        card: Dict[str, Any] = json.load(f)
    return card


def hex_bytes(text: str) -> bytes:
    return bytes.fromhex(text.replace(" ", ""))


def memory_at(memory: Dict[str, str], address: int) -> bytes:
    """The bytes a card file gives from `address` on, within the run that holds it."""
    for start, data in memory.items():
        run = hex_bytes(data)
        offset = address - int(start, 16)
        if 0 <= offset < len(run):
            return run[offset:]
    raise KeyError(f"the card file gives no byte at {address:#x}")
