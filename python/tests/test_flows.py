"""The card applications: the debit card's steps, the social-security card, and the payment
engine's flows over the contact station and the RF field."""

import pytest

import vemo
from conftest import card_file, hex_bytes
from vemo.machine import EntryMode
from vemo.payment import CardNumber, parse_log
from vemo.tlv import parse

TRACK2 = card_file("bank-debit")["stripe"]["track2"]  # "PAN=YYMM..."


def records(card_id, fid):
    """A social-security file's records as tag -> value."""
    for df in card_file(card_id)["contact"]["applet"]["mf"]["dfs"]:
        for ef in df.get("efs", []):
            if ef.get("fid") == fid:
                return {r[0]: r[2:] for r in map(hex_bytes, ef["records"])}
    raise KeyError(fid)


@pytest.mark.vemo_card("bank-debit")
def test_debit_steps_give_the_card_number(vemo_reader):
    vemo_reader.machine.feed(EntryMode.TO_IC, timeout=5)
    vemo_reader.cpu.activate()
    d = vemo_reader.debit
    d.select_directory()
    d.read_directory()
    d.select_application()
    d.get_processing_options()
    assert d.read_card_number() == TRACK2.split("=")[0]
    assert vemo_reader.last_record == ""  # the steps are not recorded


@pytest.mark.vemo_card("social-security", "social-security-t1")
def test_social_security_holder_data_and_card_number(vemo_reader):
    ef06, ef05 = records("social-security", "EF06"), records("social-security", "EF05")
    vemo_reader.machine.feed(EntryMode.TO_IC, timeout=5)
    ss = vemo_reader.social_security
    info, number = ss.auto_read_all()
    assert info is not None
    assert info.number == ef06[0x08].decode()
    assert info.name == ef06[0x09].rstrip(b"\0").decode("gbk") and info.name_bytes == ef06[0x09]
    assert (info.gender, info.nation) == (ef06[0x0A][0], ef06[0x0B][0])
    assert (info.birth_place, info.birth_date) == (ef06[0x0C].hex(), ef06[0x0D].hex())
    assert number == ef05[0x07].decode()
    vemo_reader.cpu.activate()
    ss.select_application()
    ss.select_basic_file()
    assert ss.read_number() == info.number and ss.read_name() == info.name
    assert ss.read_gender() == info.gender and ss.read_info() == info
    vemo_reader.machine.retrieve()

    vemo_reader.machine.feed(EntryMode.TO_IC, timeout=5)
    assert ss.auto_read_info() is None  # the automatic reads leave T=1 cards alone


@pytest.mark.vemo_card("bank-debit")
def test_payment_flows_on_the_contact_station(vemo_reader):
    vemo_reader.machine.feed(EntryMode.TO_IC, timeout=5)
    p = vemo_reader.payment
    number = p.card_number()
    pan, expiry = TRACK2.split("=")
    assert (number.pan, number.expiry) == (pan, expiry[:4])

    arqc = p.arqc(12345, transaction_type=0x31)
    assert arqc.field55["9F02"] == bytes.fromhex("000000012345")
    assert arqc.field55["9C"] == b"\x31" and len(arqc.field55["9F26"]) == 8
    assert parse(arqc.field55_data) == arqc.field55 and arqc.card_number == number
    script = bytes.fromhex("720E9F180411223344860580CA9F3600")  # one script after GENERATE AC
    done = p.issuer_scripts("00", script)
    assert done.field55["9F27"][0] & 0xC0 == 0x40  # approved: a TC
    assert done.scripts == [vemo.payment.ScriptOutcome(True, 0, bytes.fromhex("11223344"))]
    with pytest.raises(vemo.PaymentError) as closed:  # no cryptogram flow open any more
        p.issuer_scripts("00")
    assert closed.value.code == -1

    holder = p.cardholder()
    assert holder.card_number == number and holder.name
    assert holder.balance == p.balance() and holder.balance <= holder.balance_limit
    log = p.transaction_log()
    assert log and all(entry.atc > 0 and len(entry.date) == 6 for entry in log)


@pytest.mark.vemo_card("bank-debit")
def test_payment_over_the_rf_field_and_the_engines_log(vemo_reader):
    vemo_reader.machine.feed(EntryMode.TO_RF, timeout=5)
    entries = []
    vemo.payment.set_log_handler(lambda source, level, text: entries.append((source, text)))
    try:
        assert vemo_reader.payment.card_number(rf=True).pan == TRACK2.split("=")[0]
        field55 = vemo_reader.payment.arqc_field55(100, rf=True)
        assert field55["9F02"] == bytes.fromhex("000000000100")
    finally:
        vemo.payment.set_log_handler(None)
    assert ("callback_poweron", "Enter callback_poweron") in entries
    assert any(text.startswith("callback_apdu: sendlen") for _, text in entries)
    # The engine's callbacks follow each flow's interface.
    assert vemo_reader.payment.balance() == vemo_reader.payment.balance(rf=True)


@pytest.mark.vemo_card("cpu-t1")
def test_a_card_without_payment_application(vemo_reader):
    vemo_reader.machine.feed(EntryMode.TO_IC, timeout=5)
    with pytest.raises(vemo.PaymentError) as failed:
        vemo_reader.payment.balance()
    assert failed.value.code != 0 and failed.value.text_zh


def test_engine_outputs_parsed():
    assert CardNumber.of(bytes.fromhex("6222580123456789017D3012220F")) == CardNumber(
        bytes.fromhex("6222580123456789017D3012220F"), "6222580123456789017", "3012", "220"
    )
    assert CardNumber.of(bytes.fromhex("123456FF")).pan == "123456"
    entry = ("P012000000002000Q012000000000000R0040156S006250314T00200U006101530V0040156"
             "W020VEMO TEST SHOP      X00500016")
    assert parse_log("log", "01107" + entry)[0] == vemo.payment.LogEntry(
        2000, 0, "0156", "250314", "00", "101530", "0156", "VEMO TEST SHOP      ", 16
    )
    assert parse_log("log", "00107") == []
    for broken in ("", "02107" + entry, "01107" + entry.replace("Q012", "Z012")):
        with pytest.raises(vemo.PaymentError):
            parse_log("log", broken)


@pytest.mark.parametrize("data, objects", [
    ("9F2608" + "11" * 8 + "9F2701 80", {"9F26": b"\x11" * 8, "9F27": b"\x80"}),
    ("DF3105 2011223344 00 5F2A020156", {"DF31": bytes.fromhex("2011223344"), "5F2A": b"\x01\x56"}),
    ("9F10 81 03 010203", {"9F10": b"\x01\x02\x03"}),
    ("70 05 9F36 02 002A", {"70": bytes.fromhex("9F3602002A")}),
])
def test_field55_objects(data, objects):
    assert parse(hex_bytes(data)) == objects


@pytest.mark.parametrize("data", ["9F", "9F26", "9F2609" + "11" * 8, "9F10 82 01", "9F10 80"])
def test_broken_field55_is_refused(data):
    with pytest.raises(ValueError):
        parse(hex_bytes(data))
