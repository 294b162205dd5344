"""Every memory card: its codes, a read compared with the card file, a write read back."""

import pytest

import vemo
from conftest import card_file, hex_bytes, memory_at
from vemo.contact import ContactType
from vemo.machine import EntryMode
from vemo.memory import At24Chip


def sle4442(m, card):
    m.sle4442.reset()
    assert m.sle4442.read(0x20, 16) == memory_at(card["memory"], 0x20)[:16]
    assert m.sle4442.read_protection()[:8] == bytes(8)  # bytes 0..7 are locked
    with pytest.raises(vemo.UnitError):
        m.sle4442.verify(b"\x00\x00\x00")
    counter = m.sle4442.read_security()[0]
    m.sle4442.verify(hex_bytes(card["psc"]))
    assert m.sle4442.read_security()[0] > counter  # a right code restores the attempts
    m.sle4442.write(0x40, b"python")
    assert m.sle4442.read(0x40, 6) == b"python"
    return ContactType.SLE4442


def sle4428(m, card):
    m.sle4428.verify(hex_bytes(card["psc"]))
    assert m.sle4428.read(0x100, 16) == memory_at(card["memory"], 0x100)[:16]
    assert m.sle4428.read_protection(30, 4) == bytes([0, 0, 1, 1])  # 0..31 locked
    m.sle4428.write(0x3FE, b"py")
    assert m.sle4428.read(0x3FE, 2) == b"py"
    return ContactType.SLE4428


def at88sc102(m, card):
    m.at88sc102.reset()
    assert m.at88sc102.read(0, 10) == memory_at(card["memory"], 0)[:10]  # the code is hidden
    m.at88sc102.verify(hex_bytes(card["security_code"]))
    m.at88sc102.write(0x16, b"\x12")  # over FF: the chip only clears bits
    assert m.at88sc102.read(0x16, 1) == b"\x12"
    m.at88sc102.erase_zone1(hex_bytes(card["erase_key_1"]))
    return ContactType.AT88SC102


def at88sc1604(m, card):
    m.at88sc1604.verify(0, hex_bytes(card["main_password"]))
    m.at88sc1604.verify(1, hex_bytes(card["zone_passwords"][0]))
    assert m.at88sc1604.read(0x0D, 8) == memory_at(card["memory"], 0x0D)[:8]
    return ContactType.AT88SC1604


def at88sc1608(m, card):
    assert m.at88sc1608.read(8, 0, 16)[:4] == memory_at(card["config"], 0)[:4]
    fuses = card["fuses"]
    assert m.at88sc1608.read_fuses() == vemo.memory.Fuses(fuses["fab"], fuses["cma"], fuses["per"])
    m.at88sc1608.verify(0, hex_bytes(card["passwords"]["read1"]))
    assert m.at88sc1608.read(0, 0, 13) == memory_at(card["zones"][0], 0)[:13]
    m.at88sc1608.verify(8, hex_bytes(card["passwords"]["write1"]))
    m.at88sc1608.write(0, 0x20, b"xyz")
    assert m.at88sc1608.read(0, 0x20, 3) == b"xyz"
    return ContactType.AT88SC1608


def at24c02(m, card):
    assert m.at24c.read(At24Chip.AT24C02, 0x10, 16) == memory_at(card["memory"], 0x10)[:16]
    m.at24c.write(At24Chip.AT24C02, 0x80, b"8 bytes!")  # one page
    assert m.at24c.read(At24Chip.AT24C02, 0x80, 8) == b"8 bytes!"
    return ContactType.AT24C02


def at45db041(m, card):
    m.at45db041.reset()
    assert m.at45db041.read_page(1) == hex_bytes(card["pages"]["1"])[:264]
    page = bytes(range(256)) + b"py-page!"
    m.at45db041.write_page(7, page)
    assert m.at45db041.read_page(7) == page
    return ContactType.AT45DB041


@pytest.mark.parametrize("exercise", [sle4442, sle4428, at88sc102, at88sc1604, at88sc1608,
                                      at24c02, at45db041], ids=lambda f: f.__name__)
def test_memory_card(vemo_unit, vemo_reader, exercise):
    card_id = exercise.__name__
    vemo_unit.control(f"operator hand {card_id}")
    vemo_unit.control("operator on 0")
    vemo_reader.machine.feed(EntryMode.TO_IC, timeout=5)
    kind = exercise(vemo_reader.memory, card_file(card_id)["contact"])
    assert vemo_reader.contact.detect() == kind
