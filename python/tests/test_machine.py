"""The unit itself: cards in and out, status queries, line speed, LEDs."""

import pytest

import vemo
from vemo.machine import Channel, EntryMode, EntryState, LedMode, ResetMode, Stacker, StopPosition


@pytest.mark.vemo_unit(box=["white-card"] * 3, operator=["bank-debit"])
def test_feed_move_eject_and_retrieve(vemo_unit, vemo_reader):
    m = vemo_reader.machine
    assert m.position() == vemo.machine.CardPosition(Channel.EMPTY, Stacker.FEW, False)
    assert m.feed(EntryMode.TO_MAGNETIC, timeout=5).channel == Channel.MAGNETIC
    assert m.entry_state() == EntryState.DISABLED
    m.move(vemo.machine.Target.IC)
    assert m.position().channel == Channel.IC
    assert vemo_unit.state()["channel"] == {"card": "bank-debit", "position": "ic"}
    m.clear_retrieved_count()
    m.retrieve()
    assert m.retrieved_count() == 1
    assert vemo_unit.state()["retrieve_box"]["cards"] == ["bank-debit"]
    m.clear_retrieved_count()
    assert m.retrieved_count() == 0
    m.move(vemo.machine.Target.MAGNETIC)  # a card from the box
    m.eject()
    assert m.position().channel == Channel.FRONT


@pytest.mark.vemo_unit(operator=[])
def test_feed_gives_none_and_closes_entry_when_no_card_comes(vemo_unit, vemo_reader):
    assert vemo_reader.machine.feed(EntryMode.TO_IC, timeout=0.2) is None
    assert vemo_reader.machine.entry_state() == EntryState.DISABLED


def test_status_queries_decode_the_units_bytes(vemo_unit, vemo_reader):
    m = vemo_reader.machine
    vemo_unit.control("machine-id 0102030405A0FF")
    vemo_unit.control("voltage 0 1024")  # C_S1 at exactly 5 V
    vemo_unit.control("voltage 9 4096")  # hook rear at 3.3 V
    assert m.machine_id() == bytes.fromhex("0102030405A0FF")
    volts = m.voltages().volts
    assert len(volts) == 10 and volts[0] == 5.0 and volts[9] == pytest.approx(3.3)
    sensors = m.sensors()
    assert not (sensors.c_s1 or sensors.c_s2 or sensors.c_s3 or sensors.c_s4 or sensors.c_s5)
    vemo_unit.control("version reader PY-READER")
    assert m.reset(ResetMode.IC) == b"PY-READER"
    m.probe()
    m.eot()


def test_stop_position_leds_and_the_units_line_speed(vemo_unit, vemo_reader):
    m = vemo_reader.machine
    m.set_stop_position(StopPosition.IC)
    m.led(2, LedMode.FLASHING)
    state = vemo_unit.state()
    assert state["stop_position"] == "3" and state["leds"]["led2"] == "flashing"
    m.set_unit_baud(38400)  # the unit changes speed, the reader follows it
    assert vemo_unit.state()["baud"] == 38400 and vemo_reader.baud == 38400
    assert m.position().channel == Channel.EMPTY
