"""Failures: arguments refused before anything is sent, the unit's faults as their exceptions
with the texts vemo shows, ports that do not open."""

import os
import pathlib
import subprocess

import pytest

import vemo
from vemo import _lib

KEY = b"\xff" * 6

# (what is called, what the message says): each refused by the package, nothing sent.
REFUSED = [
    (lambda r: r.machine.enter(9), "mode 9 is out of range 0..8"),
    (lambda r: r.machine.enter(True), "mode must be an int"),
    (lambda r: r.machine.reset(5), "mode 5"),
    (lambda r: r.machine.led(3, 0), "number 3"),
    (lambda r: r.machine.set_unit_baud(4800), "9600, 19200 or 38400"),
    (lambda r: r.stripe.read([4]), "one or more of 1, 2, 3"),
    (lambda r: r.stripe.read([]), "one or more of 1, 2, 3"),
    (lambda r: r.cpu.apdu(bytes(291)), "291 bytes; it takes 0..290"),
    (lambda r: r.cpu.apdu("0084000008"), "command must be bytes"),
    (lambda r: r.cpu.apdu(b"", protocol=2), "protocol 2"),
    (lambda r: r.cpu.activate(3), "voltage 3"),
    (lambda r: r.sam.select(11), "slot 11"),
    (lambda r: r.memory.sle4442.verify(b"12"), "code has 2 bytes; it takes 3"),
    (lambda r: r.memory.sle4442.read(256, 1), "address 256"),
    (lambda r: r.memory.sle4428.read(65536, 1), "address 65536"),
    (lambda r: r.memory.at88sc102.write_password(3, b"12"), "index 3"),
    (lambda r: r.memory.at88sc102.write_password(1, b"12"), "code has 2 bytes; it takes 6"),
    (lambda r: r.memory.at88sc1608.read(9, 0, 1), "zone 9"),
    (lambda r: r.memory.at88sc1608.read(8, 0x81, 1), "address 129 is out of range 0..128"),
    (lambda r: r.memory.at88sc1608.read(0, 0, 0x81), "length 129"),
    (lambda r: r.memory.at24c.read(7, 0, 1), "chip 7"),
    (lambda r: r.memory.at45db041.write_page(0, bytes(263)), "263 bytes; it takes 264"),
    (lambda r: r.mifare.read_block(16, 0), "sector 16 is out of range 0..15"),
    (lambda r: r.mifare.read_block(0, 4), "block 4 is out of range 0..3"),
    (lambda r: r.mifare_s70.read_block(31, 4), "block 4 is out of range 0..3"),
    (lambda r: r.mifare_s70.read_block(32, 16), "block 16 is out of range 0..15"),
    (lambda r: r.mifare.load_key(0, KEY[:5]), "key has 5 bytes"),
    (lambda r: r.mifare.load_key(0, KEY, 2), "key_type 2"),
    (lambda r: r.mifare.init_value(1, 0, 2**31), "value 2147483648"),
    (lambda r: r.ultralight.write(16, b"1234"), "page 16"),
    (lambda r: r.type_a.apdu(bytes(591)), "591 bytes; it takes 0..590"),
    (lambda r: r.type_b.pps(256, 0), "pps0 256"),
    (lambda r: r.iso15693.write(0, b"abc"), "3 bytes; it takes 4..1020"),
    (lambda r: r.iso15693.write(0, b"abcde"), "whole blocks of 4"),
    (lambda r: r.iso15693.read(0, 1, uid=bytes(7)), "uid has 7 bytes"),
    (lambda r: r.payment.arqc(10**12), "amount 1000000000000"),
    (lambda r: r.payment.arqc(1, transaction_type=256), "transaction_type 256"),
    (lambda r: r.payment.issuer_scripts("0"), "two characters"),
    (lambda r: r.payment.issuer_scripts("00", bytes(1025)), "1025 bytes"),
]


def test_arguments_are_refused_before_anything_is_sent(vemo_unit, vemo_reader):
    vemo_reader.machine.position()
    record = vemo_reader.last_record
    vemo_unit.fault("silence")  # waits for the next command that reaches the unit
    for call, message in REFUSED:
        with pytest.raises(vemo.ArgumentError) as refused:
            call(vemo_reader)
        assert message in str(refused.value)
        assert isinstance(refused.value, ValueError) and refused.value.code == -201
        assert refused.value.record == "" and "-201" in refused.value.text_en
    assert vemo_reader.last_record == record
    assert vemo_unit.control("fault list") != "none"
    with pytest.raises(vemo.ArgumentError):
        vemo.Reader(vemo_unit.port, address=9)


# (fault, exception, code): the unit's line faults as the package raises them.
FAULTS = [
    (("silence",), vemo.LinkTimeout, -105),
    (("bad-bcc",), vemo.LinkError, -110),
    (("bad-stx",), vemo.LinkError, -108),
    (("other-command",), vemo.LinkError, -1),
    (("negative", 4), vemo.UnitError, 4),
]


@pytest.mark.parametrize("fault, kind, code", FAULTS, ids=lambda f: str(f))
def test_a_unit_fault_raises_its_exception(vemo_unit, vemo_reader, fault, kind, code):
    vemo_unit.fault(*fault)
    with pytest.raises(kind) as failed:
        vemo_reader.machine.position()
    e = failed.value
    assert e.code == code and e.call == "Vemo_CheckCardPosition"
    assert e.record.startswith("TX: 02 00 02 31 30 ") and e.record == vemo_reader.last_record
    assert str(e) == f"Vemo_CheckCardPosition: {e.text_en}" and e.text_zh != e.text_en
    vemo_reader.machine.position()  # the next command goes through


def vemo_program():
    for folder in _lib.search_path():
        path = pathlib.Path(folder) / "vemo"
        if os.access(path, os.X_OK):
            return str(path)
    pytest.skip("no vemo beside the libraries")


@pytest.mark.parametrize("fault, code", [("bad-bcc", -110), ("other-command", -1),
                                         ("negative 33", 0x21)])
def test_texts_are_the_ones_vemo_shows(vemo_unit, vemo_reader, fault, code):
    vemo_unit.control(f"fault {fault}")
    with pytest.raises(vemo.Error) as failed:
        vemo_reader.machine.position()
    assert failed.value.code == code
    vemo_unit.control(f"fault {fault}")
    vemo_reader.close()  # vemo takes the port for itself
    said = subprocess.run([vemo_program(), "--port", vemo_unit.port, "status", "position"],
                          capture_output=True, text=True, timeout=30)
    assert said.returncode == 1
    assert said.stderr.strip() == f"vemo: card position: {failed.value.text_en}"


def test_ports_that_do_not_open(vemo_unit, tmp_path, monkeypatch):
    with pytest.raises(vemo.PortError) as missing:
        vemo.Reader(str(tmp_path / "none"))
    assert missing.value.open_error == 3
    assert str(missing.value).endswith(f"9600 bit/s: no such device: {tmp_path / 'none'}")
    (tmp_path / "file").write_text("")
    with pytest.raises(vemo.PortError) as not_serial:
        vemo.Reader(str(tmp_path / "file"))
    assert not_serial.value.open_error == 6 and "is not a serial device" in str(not_serial.value)
    with pytest.raises(vemo.PortError) as speed:
        vemo.Reader(vemo_unit.port, baud=1200)
    assert speed.value.open_error == 2
    monkeypatch.setenv("XDG_RUNTIME_DIR", str(tmp_path))
    with pytest.raises(vemo.PortError) as no_sim:
        vemo.Reader()
    assert f"no running vemo-sim found at {tmp_path}/vemo-sim.tty" in str(no_sim.value)


def test_one_port_per_process_shared_by_its_readers(vemo_unit, tmp_path, monkeypatch):
    with vemo.sim.VirtualUnit(link=str(tmp_path / "vemo-sim.tty")) as announced:
        monkeypatch.setenv("XDG_RUNTIME_DIR", str(tmp_path))
        with vemo.Reader() as first:  # the link a running vemo-sim announces
            assert first.port == announced.port
            with pytest.raises(vemo.PortError) as other:
                vemo.Reader(vemo_unit.port)
            assert "the driver serves one port per process" in str(other.value)
            with vemo.Reader(announced.port) as second:
                second.machine.position()
            first.machine.position()  # still open after the second reader closed
        with pytest.raises(vemo.PortError) as closed:
            first.machine.position()
        assert "the reader is closed" in str(closed.value) and closed.value.code == -101
