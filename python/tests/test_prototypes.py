"""The package's C prototypes are the headers' (every export, every parameter's type)."""

import re

from conftest import SOURCE
from vemo._lib import PROTOTYPES, RETURNS_HANDLE

LETTERS = {"VemoHandle": "H", "unsigned char": "B", "unsigned int": "U", "int": "I",
           "unsigned char*": "P", "const unsigned char*": "P", "char*": "P", "const char*": "P",
           "int*": "IP", "void*": "V"}


def declarations(header, marker):
    text = re.sub(r"/\*.*?\*/", "", (SOURCE / header).read_text(), flags=re.S)
    out = {}
    for m in re.finditer(marker + r"\s+(\w+)\s+\w+\s+(\w+)\s*\((.*?)\);", text, flags=re.S):
        params = " ".join(m.group(3).split())
        types = [] if params == "void" else [
            re.sub(r"\s*\w+$", "", p.strip()).replace(" *", "*") for p in params.split(",")]
        out[m.group(2)] = (m.group(1), " ".join(LETTERS[t] for t in types))
    return out


def test_every_export_with_its_parameters():
    headers = {**declarations("driver/api.h", "VEMO_API"),
               **declarations("fincard/api.h", "FINCARD_API")}
    assert {name: sig for name, (_, sig) in headers.items()} == PROTOTYPES
    assert {n for n, (ret, _) in headers.items() if ret == "VemoHandle"} == set(RETURNS_HANDLE)
