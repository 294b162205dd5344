#!/usr/bin/env bash
# The bash completion of vemo and vemo-sim, against the built programs laid out as installed (a
# bin folder beside share/vemo/fixtures).  Usage: completion.sh VEMO VEMO_SIM SOURCE_DIR WORK_DIR
set -uo pipefail
vemo="$1"
vemo_sim="$2"
source_dir="$3"
work="$4"
rm -rf "$work" && mkdir -p "$work" || exit 1
mkdir -p "$work/bin" "$work/share/vemo" "$work/cards"
for p in vemo vemo-sim; do
  target="$vemo"
  [ "$p" = vemo ] || target="$vemo_sim"
  printf '#!/bin/sh\nexec "%s" "$@"\n' "$target" >"$work/bin/$p"
  chmod +x "$work/bin/$p"
done
ln -s "$source_dir/sim/fixtures" "$work/share/vemo/fixtures"
printf '{ "id": "my-own-card", "stripe": {} }\n' >"$work/cards/mine.json"
touch "$work/results.csv"
export PATH="$work/bin:$PATH"
# shellcheck source=/dev/null
source "$source_dir/completion/vemo"

status=0
# check WANTED UNWANTED WORDS...: completes the last of WORDS; every word of WANTED must be
# offered, none of UNWANTED.
check() {
  local wanted="$1" unwanted="$2"
  shift 2
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  local fn
  fn="$(complete -p "$1" | sed 's/.*-F \([^ ]*\).*/\1/')"
  "$fn"
  local got=" ${COMPREPLY[*]} " w
  for w in $wanted; do
    [[ "$got" == *" $w "* ]] || { echo "'$*': '$w' not offered (got:$got)"; status=1; }
  done
  for w in $unwanted; do
    [[ "$got" != *" $w "* ]] || { echo "'$*': '$w' offered (got:$got)"; status=1; }
  done
}

check "mag mem sim tour pcsc" "then --port" vemo ""
check "--port --sim --trace --help" "mag" vemo --
check "9600 115200" "" vemo --baud ""
check "read clear" "then raw" vemo --sim mag ""
check "--raw --tracks" "" vemo --sim mag read --
check "off on flash" "0..2" vemo --sim led 1 ""
check "eject stay then" "" vemo --sim reset ""
check "status stop-pos" "sim" vemo --sim feed 1 then st
check "sle4442 at24c64" "TYPE" vemo --sim mem ""
check "verify read-security" "sle4442" vemo --sim mem sle4442 ""
check "s50 s70 dump" "" vemo --sim mifare ""
check "$work/results.csv" "" vemo --sim mag-test feed 10 --csv "$work/res"
check "insert box fault" "Control lines" vemo --sim sim ""
check "fill add empty" "lines" vemo --sim sim box ""
check "bank-debit white-card" "box" vemo --sim sim insert ""
check "--box --operator --cards --help" "" vemo-sim --
check "bank-debit" "white-card" vemo-sim --box 3 bank-
check "my-own-card" "bank-debit" vemo-sim --cards "$work/cards" --operator my-own-card ""
check "2400 38400" "" vemo-sim --baud ""
check "stop model" "" vemo-sim --replay-mismatch ""
check "$work/results.csv" "" vemo --sim-replay "$work/res"
exit $status
