"""The pytest plugin (entry point pytest11): a fresh virtual unit for each test.

    def test_card_number(vemo_reader):
        ...

    @pytest.mark.vemo_unit(box=["bank-debit"], operator=["mifare-s50"], baud=38400)
    @pytest.mark.vemo_card("iso15693-tag")    # handed in when the test enables entry
    @pytest.mark.vemo_fault("silence")        # committed on the test's first command
    def test_something(vemo_unit, vemo_reader):
        ...

``vemo_unit`` is a started VirtualUnit; ``vemo_reader`` a Reader open on it.  The options of
``vemo_unit`` can also come as parameters: ``@pytest.mark.parametrize("vemo_unit",
[{"box": ["white-card"]}, {"pace": True}], indirect=True)``.
"""

from __future__ import annotations

from typing import Any, Dict, Iterator

import pytest

from .reader import Reader
from .sim import VirtualUnit


def pytest_configure(config: Any) -> None:
    config.addinivalue_line(
        "markers",
        "vemo_unit(**options): options of the vemo_unit fixture's VirtualUnit (box, operator, "
        "baud, pace, address, cards)",
    )
    config.addinivalue_line(
        "markers",
        "vemo_card(id, ...): cards the virtual unit's stand-in at the gate inserts, one each time "
        "the test enables entry (reader.machine.feed(...)), at once",
    )
    config.addinivalue_line(
        "markers", "vemo_fault(kind, *values): a line fault committed before the test"
    )


@pytest.fixture
def vemo_unit(request: Any) -> Iterator[VirtualUnit]:
    options: Dict[str, Any] = {}
    for mark in reversed(list(request.node.iter_markers("vemo_unit"))):
        options.update(mark.kwargs)  # the mark nearest the test wins
    options.update(getattr(request, "param", None) or {})
    with VirtualUnit(**options) as unit:
        cards = [card for mark in request.node.iter_markers("vemo_card") for card in mark.args]
        if cards:
            unit.control("operator hand " + " ".join(cards))
            unit.control("operator on 0")  # inserts without the stand-in's pause
        for mark in request.node.iter_markers("vemo_fault"):
            unit.fault(*mark.args)
        yield unit


@pytest.fixture
def vemo_reader(vemo_unit: VirtualUnit) -> Iterator[Reader]:
    with vemo_unit.reader() as reader:
        yield reader
