"""Two threads on one reader, and the interpreter free while a call waits for the unit."""

import threading
import time

import pytest

import vemo
from vemo.machine import Channel, EntryMode

GET_CHALLENGE = bytes.fromhex("0084000008")


@pytest.mark.vemo_card("bank-debit")
def test_two_threads_on_one_reader(vemo_reader):
    vemo_reader.machine.feed(EntryMode.TO_IC, timeout=5)
    vemo_reader.cpu.activate()
    failures = []

    def work(call, check):
        try:
            for _ in range(40):
                assert check(call())
        except Exception as e:  # handed to the test's thread
            failures.append(e)

    threads = [
        threading.Thread(target=work, args=(vemo_reader.machine.position,
                                            lambda p: p.channel == Channel.IC)),
        threading.Thread(target=work, args=(lambda: vemo_reader.cpu.apdu(GET_CHALLENGE),
                                            lambda r: len(r) == 10 and r[-2:] == b"\x90\x00")),
    ]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []
    assert vemo_reader.last_record.startswith("TX: 02 00 ")


def test_the_interpreter_runs_while_a_call_waits_and_close_waits_for_it(vemo_unit, vemo_reader):
    vemo_unit.fault("late", 400)  # the reply comes 400 ms late
    done = []
    waiting = threading.Thread(target=lambda: done.append(vemo_reader.machine.position()))
    waiting.start()
    time.sleep(0.05)
    turns, until = 0, time.monotonic() + 0.2
    while time.monotonic() < until:  # Python code of this thread, while the call waits
        turns += 1
    assert waiting.is_alive() and turns > 1000
    vemo_reader.close()  # returns once the call in progress has
    assert not waiting.is_alive() and done[0].channel == Channel.EMPTY
    with pytest.raises(vemo.PortError):
        vemo_reader.machine.position()
