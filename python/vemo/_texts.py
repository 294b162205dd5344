"""The texts vemo and vemo-3 show for the libraries' results, from the file the build writes
(share/vemo/texts.json, beside the libraries in a build folder, under the prefix when
installed)."""

from __future__ import annotations

import json
import os
import threading
from dataclasses import dataclass
from typing import Any, Dict, List, Optional

from . import _lib

# The ISO 15693 exports return this plus the card's own error code.
ISO15693_BASE = 256


@dataclass(frozen=True)
class Text:
    en: str
    zh: str


def candidates(library_dir: str) -> List[str]:
    """Where the texts are looked for, beside the driver at `library_dir`: the build folder's
    share/, then the install prefix's (lib/ or lib/<multiarch>/ below it)."""
    tail = os.path.join("share", "vemo", "texts.json")
    return [
        os.path.normpath(os.path.join(library_dir, up, tail))
        for up in (os.curdir, os.pardir, os.path.join(os.pardir, os.pardir))
    ]


class _Table:
    def __init__(self, data: Dict[str, Any]) -> None:
        self.entries: Dict[str, Dict[str, str]] = data["entries"]
        self.undefined: Dict[str, str] = data["undefined"]
        self.upper: bool = data["hex"] == "upper"
        self.mask: int = data["mask"]

    def text(self, code: int) -> Text:
        entry = self.entries.get(str(code))
        if entry is not None:
            return Text(entry["en"], entry["zh"])
        digits = format(code & self.mask, "02X" if self.upper else "02x")
        return Text(
            self.undefined["en"].replace("{code}", digits),
            self.undefined["zh"].replace("{code}", digits),
        )


class _Texts:
    def __init__(self, data: Dict[str, Any]) -> None:
        self.results = _Table(data["result"])
        self.card_errors = _Table(data["iso15693"])
        self.open: Dict[str, str] = data["open"]


_lock = threading.Lock()
_texts: Optional[_Texts] = None
_missing = ""


def _load() -> Optional[_Texts]:
    global _texts, _missing
    with _lock:
        if _texts is not None or _missing:
            return _texts
        try:
            looked = candidates(_lib.load().directory)
        except _lib.LibraryNotFound as e:
            _missing = str(e)
            return None
        for path in looked:
            try:
                with open(path, encoding="utf-8") as f:
                    _texts = _Texts(json.load(f))
                return _texts
            except FileNotFoundError:
                continue
            except (OSError, ValueError, KeyError) as e:
                _missing = f"{path}: {e}"
                return None
        _missing = "not found at " + ", ".join(looked)
        return None


def result_text(code: int, iso15693: bool = False) -> Text:
    """The text of a result code; `iso15693` for the ISO 15693 exports, whose codes from 256 on
    are the card's own errors."""
    texts = _load()
    if texts is None:
        plain = f"result {code} (the result texts are missing: {_missing})"
        return Text(plain, plain)
    if iso15693 and code >= ISO15693_BASE:
        return texts.card_errors.text(code - ISO15693_BASE)
    return texts.results.text(code)


def open_text(reason: int, path: str, group: str = "") -> str:
    """Why a port did not open, as vemo says it (English only: there is no Chinese text)."""
    texts = _load()
    if texts is None:
        return f"open failure {reason} (the texts are missing: {_missing})"
    form = texts.open.get(f"{reason} group" if group else str(reason))
    if form is None:
        form = texts.open[str(8)]  # VEMO_OPEN_OTHER
    return form.replace("{path}", path).replace("{group}", group)
