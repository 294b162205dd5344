#!/usr/bin/env bash
# check_install.sh PYTHON SOURCE BUILD: installs the package from SOURCE (python/) with pip into a
# fresh venv, offline, and runs a user's test file there against BUILD's libraries and vemo-sim:
# the package, its texts and its pytest plugin as an integrator gets them.
set -euo pipefail
python="$1" source="$2" build="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# pip builds a local folder in place: a copy keeps the source tree clean.
cp -r "$source" "$work/src"
rm -rf "$work/src/tests"
# The venv sees the system's setuptools and pytest (Debian's), so nothing is downloaded.
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --quiet --no-index --no-build-isolation "$work/src"
cat > "$work/test_user.py" <<'PY'
import pytest
import vemo


@pytest.mark.vemo_unit(operator=["bank-debit"])
def test_reads_the_card_number(vemo_reader):
    assert vemo.__file__.startswith(VENV)
    assert vemo_reader.machine.feed(vemo.machine.EntryMode.TO_IC, timeout=10) is not None
    assert vemo_reader.payment.card_number().pan.isdigit()
    with pytest.raises(vemo.UnitError) as refused:
        vemo_reader.mifare.detect()
    assert "Error code" in refused.value.text_en
PY
sed -i "s|VENV|'$work/venv/'|" "$work/test_user.py"
cd "$work"
VEMO_LIBRARY_PATH="$build" "$work/venv/bin/python" -m pytest -q -p no:cacheprovider test_user.py
