"""The stripe and the contact station: CPU card, SIM/SAM slots."""

import pytest

import vemo
from conftest import card_file, hex_bytes
from vemo.contact import ContactType, Voltage
from vemo.machine import EntryMode
from vemo.stripe import TrackStatus

GET_CHALLENGE = bytes.fromhex("0084000008")


@pytest.mark.vemo_card("bank-debit")
def test_stripe_decoded_raw_and_cleared(vemo_reader):
    stripe = card_file("bank-debit")["stripe"]
    vemo_reader.machine.feed(EntryMode.TO_MAGNETIC, timeout=5)
    tracks = vemo_reader.stripe.read()
    assert tracks[1].data.decode() == stripe["track1"]
    assert tracks[2].data.decode() == stripe["track2"] and tracks[2].ok
    assert tracks[3].status == TrackStatus.BLANK and tracks[3].data == b""
    raw = vemo_reader.stripe.read([2], raw=True)
    assert list(raw) == [2] and raw[2].ok and len(raw[2].data) > len(stripe["track2"]) // 2
    vemo_reader.stripe.clear()
    assert all(t.status == TrackStatus.BLANK for t in vemo_reader.stripe.read((1, 3)).values())


def test_track_data_that_breaks_its_header_is_refused():
    assert vemo.stripe.split_tracks((2,), bytes([0x60, 3]) + b"123")[2].data == b"123"
    for broken in (b"\x60", bytes([0x60, 4]) + b"123"):
        with pytest.raises(ValueError):
            vemo.stripe.split_tracks((2,), broken)


@pytest.mark.vemo_card("bank-debit", "cpu-t1")
def test_cpu_card_activation_and_apdus_in_t0_and_t1(vemo_unit, vemo_reader):
    r = vemo_reader
    r.machine.feed(EntryMode.TO_IC, timeout=5)
    assert r.contact.detect() == ContactType.CPU_T0
    activation = r.cpu.activate()
    assert activation.atr == hex_bytes(card_file("bank-debit")["contact"]["atr"])
    assert activation.protocol == 0
    response = r.cpu.apdu(GET_CHALLENGE)
    assert len(response) == 10 and response[-2:] == b"\x90\x00"
    r.cpu.power_off()
    r.machine.retrieve()

    r.machine.feed(EntryMode.TO_IC, timeout=5)
    activation = r.cpu.activate(Voltage.V3_0)
    assert activation.protocol == 1
    assert activation.atr == hex_bytes(card_file("cpu-t1")["contact"]["atr"])
    assert r.cpu.apdu(GET_CHALLENGE, protocol=1)[-2:] == b"\x90\x00"
    with pytest.raises(vemo.UnitError) as refused:  # the card takes 1.8 and 3.0 V only
        r.cpu.activate(Voltage.V5_0)
    assert refused.value.code == 0x21 and "CPU card reset fails" in refused.value.text_en
    r.contact.power_on(Voltage.V3_0)
    assert vemo_unit.state()["contact_station"]["powered"]
    r.contact.power_off()
    assert not vemo_unit.state()["contact_station"]["powered"]


def test_pcsc_interface_switch(vemo_unit, vemo_reader):
    vemo_unit.control("vpcd 127.0.0.1:9")  # nothing listens there: no host's pcscd is touched
    vemo_reader.contact.open_pcsc()
    assert vemo_unit.state()["contact_station"]["pcsc_open"]
    vemo_reader.contact.close_pcsc()
    assert not vemo_unit.state()["contact_station"]["pcsc_open"]


def test_sam_slot(vemo_unit, vemo_reader):
    vemo_unit.control("sam put 3 sam-psam")
    vemo_reader.sam.select(3)
    assert vemo_unit.state()["sim_slots"]["selected"] == "SIM3"
    activation = vemo_reader.sam.activate()
    assert activation.atr == hex_bytes(card_file("sam-psam")["contact"]["atr"])
    assert vemo_reader.sam.apdu(bytes.fromhex("00A4000002DF01"))[-2:] == b"\x90\x00"
    vemo_reader.sam.power_off()
    vemo_reader.sam.select(4)  # an empty slot
    with pytest.raises(vemo.UnitError) as refused:
        vemo_reader.sam.activate()
    assert refused.value.code == 0x30
