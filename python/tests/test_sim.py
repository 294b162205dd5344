"""The virtual unit and the pytest fixture: options, markers, parameters, and no vemo-sim left
behind."""

import os
import shutil
import subprocess
import sys
import time

import pytest

import vemo
from vemo.machine import Channel, EntryMode
from vemo.sim import ControlError, SimError, VirtualUnit


def ended(pid):
    """The process is gone, or a zombie waiting for whoever adopted it."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


@pytest.mark.vemo_unit(box=["white-card", "white-card", "bank-debit"], baud=19200, address=3)
def test_unit_options_reach_vemo_sim(vemo_unit, vemo_reader):
    state = vemo_unit.state()
    assert state["card_box"]["cards"] == ["white-card", "white-card", "bank-debit"]
    assert (state["baud"], state["address"]) == (19200, 3)
    assert (vemo_reader.baud, vemo_reader.address) == (19200, 3)
    assert vemo_reader.machine.position().channel == Channel.EMPTY
    assert vemo_reader.last_record.startswith("TX: 02 33 ")  # frames carry the address


@pytest.mark.vemo_fault("negative", 5)
@pytest.mark.vemo_card("mifare-s50")
def test_fault_and_card_markers(vemo_unit, vemo_reader):
    with pytest.raises(vemo.UnitError) as refused:
        vemo_reader.machine.position()
    assert refused.value.code == 5 and "Card Box Empty" in refused.value.text_en
    assert vemo_reader.machine.feed(EntryMode.TO_RF, timeout=5) is not None
    assert vemo_unit.state()["channel"]["card"] == "mifare-s50"


@pytest.mark.parametrize("vemo_unit", [{"pace": True, "baud": 115200}, {"operator": []}],
                         indirect=True)
def test_unit_as_parameter(vemo_unit, vemo_reader):
    assert vemo_unit.state()["pace"] == vemo_unit.pace
    assert vemo_reader.machine.position().channel == Channel.EMPTY


def test_stopped_unit_leaves_nothing_behind():
    with VirtualUnit() as unit:
        pid, folder = unit.pid, os.path.dirname(unit.port)
        assert os.path.exists(unit.port) and unit.device.startswith("/dev/pts/")
        with pytest.raises(ControlError) as refused:
            unit.control("box fill 2000 white-card")
        assert "0..1000" in refused.value.answer
    assert ended(pid) and not os.path.exists(folder)
    with pytest.raises(SimError):
        unit.control("state")


def test_a_unit_that_does_not_start_says_why():
    with pytest.raises(SimError) as failed:
        VirtualUnit(box=["no-such-card"]).start()
    assert "status 2" in str(failed.value) and "no-such-card" in str(failed.value)


def test_no_vemo_sim_outlives_the_process_that_started_it():
    child = subprocess.run(
        [sys.executable, "-c",
         "import os, signal, vemo.sim\n"
         "unit = vemo.sim.VirtualUnit().start()\n"
         "print(unit.pid, os.path.dirname(unit.port), flush=True)\n"
         "os.kill(os.getpid(), signal.SIGKILL)\n"],
        capture_output=True, text=True, timeout=30)
    assert child.returncode == -9, child.stderr
    pid, folder = child.stdout.split()
    pid = int(pid)
    deadline = time.monotonic() + 5
    while not ended(pid) and time.monotonic() < deadline:
        time.sleep(0.02)
    assert ended(pid)
    shutil.rmtree(folder)  # what the killed process could not remove
