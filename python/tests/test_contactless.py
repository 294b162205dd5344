"""The RF field: Mifare S50/S70/UltraLight and the unit's key EEPROM, ISO 14443 Type A/B,
ISO 15693, the ID card."""

import pytest

import vemo
from conftest import card_file, hex_bytes
from vemo.machine import EntryMode
from vemo.mifare import ContactlessType, KeyType

TRANSPORT_KEY = b"\xff" * 6


def value_block(value, block):
    v = (value & 0xFFFFFFFF).to_bytes(4, "little")
    inverse = bytes(b ^ 0xFF for b in v)
    return v + inverse + v + bytes([block, block ^ 0xFF, block, block ^ 0xFF])


@pytest.mark.vemo_card("mifare-s50")
def test_mifare_s50_blocks_values_and_the_units_eeprom(vemo_reader):
    card = card_file("mifare-s50")["contactless"]
    m = vemo_reader.mifare
    vemo_reader.machine.feed(EntryMode.TO_RF, timeout=5)
    assert vemo_reader.contactless.detect() == ContactlessType.S50
    m.detect()
    assert m.card_id() == hex_bytes(card["uid"])
    m.load_key(0, TRANSPORT_KEY)
    assert m.read_block(0, 1) == hex_bytes(card["blocks"]["1"])
    m.write_block(0, 2, b"python wrote it!")
    assert m.read_block(0, 2) == b"python wrote it!"
    m.load_key(2, TRANSPORT_KEY, KeyType.B)
    m.init_value(2, 1, -5)
    m.increment(2, 1, 12)
    m.decrement(2, 1, 2)
    m.load_key(2, TRANSPORT_KEY, KeyType.A)
    assert m.read_block(2, 1) == value_block(5, 9)  # sector 2 block 1 is block 9
    m.halt()

    m.write_eeprom(0x0100, TRANSPORT_KEY)
    assert m.read_eeprom(0x0100, 6) == TRANSPORT_KEY
    m.detect()
    m.load_key_from_eeprom(0x0100)  # for the sector and key type of the last load_key
    assert m.read_block(2, 1) == value_block(5, 9)


@pytest.mark.vemo_card("mifare-s50")
def test_mifare_wrong_key_is_the_units_refusal(vemo_reader):
    vemo_reader.machine.feed(EntryMode.TO_RF, timeout=5)
    vemo_reader.mifare.detect()
    with pytest.raises(vemo.UnitError) as refused:
        vemo_reader.mifare.load_key(0, b"\x00" * 6)
    assert refused.value.code in range(1, 256) and refused.value.record.startswith("TX: ")


@pytest.mark.vemo_card("mifare-s70", "ultralight")
def test_mifare_s70_large_sectors_and_ultralight(vemo_reader):
    s70 = card_file("mifare-s70")["contactless"]
    r = vemo_reader
    r.machine.feed(EntryMode.TO_RF, timeout=5)
    assert r.contactless.detect() == ContactlessType.S70
    r.mifare_s70.detect()
    assert r.mifare_s70.card_id() == hex_bytes(s70["uid"])
    r.mifare_s70.load_key(39, TRANSPORT_KEY)
    assert r.mifare_s70.read_block(39, 14) == hex_bytes(s70["blocks"]["254"])
    r.mifare_s70.load_key(32, TRANSPORT_KEY)
    assert r.mifare_s70.read_block(32, 0) == hex_bytes(s70["blocks"]["128"])
    r.machine.retrieve()

    ul = card_file("ultralight")["contactless"]
    r.machine.feed(EntryMode.TO_RF, timeout=5)
    assert r.contactless.detect() == ContactlessType.ULTRALIGHT
    r.ultralight.detect()
    assert r.ultralight.card_id() == hex_bytes(ul["uid"])
    assert r.ultralight.read(4)[:8] == hex_bytes(ul["pages"]["4"] + ul["pages"]["5"])
    r.ultralight.write(6, b"PYTH")
    assert r.ultralight.read(6)[:4] == b"PYTH"
    r.ultralight.halt()


@pytest.mark.vemo_card("typea-cpu", "typeb-cpu")
def test_iso14443_type_a_and_b(vemo_reader):
    r = vemo_reader
    r.machine.feed(EntryMode.TO_RF, timeout=5)
    ats = hex_bytes(card_file("typea-cpu")["contactless"]["ats"])
    assert ats in r.type_a.activate() and r.type_a.read_atr() == r.type_a.activate()
    r.type_a.pps(0x11, 0x00)
    for link in (True, False):
        response = r.type_a.apdu(bytes.fromhex("0084000008"), link=link)
        assert len(response) == 10 and response[-2:] == b"\x90\x00"
    r.type_a.deselect()
    r.type_a.activate()
    r.type_a.halt()
    r.machine.retrieve()

    r.machine.feed(EntryMode.TO_RF, timeout=5)
    atqb = hex_bytes(card_file("typeb-cpu")["contactless"]["atqb"])
    assert atqb in r.type_b.activate()
    select = bytes.fromhex("00A4040006F056454D4F02")
    assert r.type_b.apdu(select)[-2:] == b"\x90\x00"
    r.type_b.halt()


@pytest.mark.vemo_card("iso15693-tag")
def test_iso15693_blocks_locks_and_card_errors(vemo_reader):
    tag = card_file("iso15693-tag")["contactless"]
    t = vemo_reader.iso15693
    vemo_reader.machine.feed(EntryMode.TO_RF, timeout=5)
    uid = t.uid()
    assert uid == hex_bytes(tag["uid"])
    assert t.read(0, 2) == hex_bytes(tag["data"]["0"] + tag["data"]["1"])
    assert t.read(0, 1, uid=uid) == hex_bytes(tag["data"]["0"])
    assert t.write(5, b"\x01\x02\x03\x04\x05\x06\x07\x08") == 2
    assert t.read(5, 2) == bytes(range(1, 9))
    with pytest.raises(vemo.CardError) as locked:
        t.write(3, b"\x00" * 4)
    assert locked.value.code == 256 + 0x12
    assert locked.value.text_en.startswith("The block is locked")
    assert "15693" in locked.value.text_zh
    assert t.security(2, 3) == bytes([0, 1, 0])  # block 3 is locked
    t.select(uid)
    t.write_afi(0x42)
    t.write_dsfid(0x17, uid=uid)
    info = t.info()
    assert (info.uid, info.afi, info.dsfid) == (uid, 0x42, 0x17)
    t.lock_afi()
    with pytest.raises(vemo.CardError):
        t.write_afi(0x43)
    t.lock_block(6)
    t.lock_dsfid()


@pytest.mark.vemo_card("id-card")
def test_id_card_number(vemo_reader):
    vemo_reader.machine.feed(EntryMode.TO_RF, timeout=5)
    number = card_file("id-card")["contactless"]["number"]
    assert vemo_reader.id_card_number() == f"{number:010d}"
