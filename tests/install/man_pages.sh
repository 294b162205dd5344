#!/usr/bin/env bash
# The manual pages render without a warning from man/groff, and each tells every option, command
# and control line the programs know of.  Usage: man_pages.sh MAN_DIR VEMO VEMO_SIM
set -uo pipefail
man_dir="$1"
vemo="$2"
vemo_sim="$3"
status=0
render() { MANWIDTH=80 LC_ALL=C.UTF-8 man -l -P cat "$man_dir/$1.1.gz" 2>/dev/null | col -b; }

for page in "$man_dir"/*.1.gz; do
  warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || { echo "$(basename "$page"):"; echo "$warnings"; status=1; }
done

# missing PAGE WORDS...: each word must stand in the rendered page.
missing() {
  local page="$1" text w
  shift
  text="$(render "$page")"
  for w in "$@"; do
    grep -qF -- "$w" <<<"$text" || { echo "$page(1) lacks '$w'"; status=1; }
  done
}
help="$("$vemo" --help)"
sim_help="$("$vemo_sim" --help)"
# shellcheck disable=SC2046
missing vemo $(sed -n 's/^  \(--[a-z-]*\).*/\1/p' <<<"$help") \
  $(sed -n '/^commands:/,$ s/^  \([a-z][a-z0-9-]*\).*/\1/p' <<<"$help") \
  $("$vemo" mem 2>&1 | sed -n 's/.*TYPE: //p')
# shellcheck disable=SC2046
missing vemo-sim $(sed -n 's/^  \(--[a-z-]*\).*/\1/p' <<<"$sim_help") \
  $(sed -n '1,/^Control lines/d; s/^\([a-z][a-z-]*\).*/\1/p' <<<"$sim_help" | sort -u)
exit $status
