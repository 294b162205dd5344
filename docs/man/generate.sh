#!/usr/bin/env bash
# Makes a manual page from its template and what the programs print about themselves, so the
# page and --help cannot tell different stories.  A template line that is only @NAME@ is replaced
# by that section; @VERSION@ anywhere by the version.  The page is written gzip-compressed.
#   generate.sh TEMPLATE OUTPUT.gz VERSION [VEMO VEMO_SIM]
set -euo pipefail
template="$1"
output="$2"
version="$3"
vemo="${4:-}"
vemo_sim="${5:-}"

# roff from plain text: backslashes and hyphens escaped, no line starting with a control
# character.
escape() { sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\([.']\)/\\\\\&\1/"; }

# The words of a usage: literal lower-case words in bold, placeholders in italics, the rest
# (brackets, alternatives, ranges) as written.
usage_words() {
  awk '{
    out = ""
    for (i = 1; i <= NF; i++) {
      w = $i
      if (w ~ /^[a-z][a-z0-9-]*$/) w = "\\fB" w "\\fR"
      else if (w ~ /^[A-Z][A-Z0-9_:]*(\.\.\.)?$/) w = "\\fI" w "\\fR"
      out = out (i > 1 ? " " : "") w
    }
    print out
  }'
}

# Option lines ("  --name [VALUE...]  text", continued on deeper-indented lines) as .TP items;
# the block ends at the first line that is not indented.
options() {
  awk '
    done { next }
    /^[^ ]/ { if (seen) done = 1; next }
    /^  --/ {
      seen = 1
      sub(/^  /, "")
      n = split($0, w, " ")
      tag = "\\fB" w[1] "\\fR"
      # The value: placeholders (FILE, ID...) in italics, a choice of words (stop|model) in bold.
      for (i = 2; i <= n; i++) {
        if (w[i] ~ /^[A-Z][A-Z0-9_:]*(\.\.\.)?$/) tag = tag " \\fI" w[i] "\\fR"
        else if (w[i] ~ /^[a-z0-9-]+(\|[a-z0-9-]+)+$/) { v = w[i]; gsub(/\|/, "\\fR|\\fB", v); tag = tag " \\fB" v "\\fR" }
        else break
      }
      text = ""
      for (; i <= n; i++) text = text (text == "" ? "" : " ") w[i]
      print ".TP"; print tag; if (text != "") print text
      next
    }
    seen && /^ +[^ ]/ { sub(/^ +/, ""); print; next }
  '
}

# The commands after "commands:": a head line (name and usage), then its help on lines indented
# by six.
commands() {
  awk '
    /^commands:/ { on = 1; next }
    on && /^  [^ ]/ { sub(/^  /, ""); print ".TP"; print "HEAD " $0; next }
    on && /^      / { sub(/^ +/, ""); print; next }
  '
}

# Control lines ("usage  help", the help continued on indented lines; lines indented less than
# the help column start a line of their own).
control_lines() {
  awk '
    /^Control lines/ { on = 1; next }
    !on { next }
    /^[^ ]/ {
      line = $0
      if (match(line, /  +/)) {
        head = substr(line, 1, RSTART - 1); text = substr(line, RSTART + RLENGTH)
      } else { head = line; text = "" }
      print ".TP"; print "HEAD " head; if (text != "") print text
      next
    }
    /^ +[^ ]/ {
      match($0, /^ +/); deep = RLENGTH >= 31
      sub(/^ +/, ""); if (!deep) print ".br"; print
      next
    }
  '
}

# HEAD lines get their usage styled; every other text line is escaped.
render() {
  while IFS= read -r line; do
    case "$line" in
      .TP | .br) printf '%s\n' "$line" ;;
      ".SS "*) printf '.SS %s\n' "${line#.SS }" | sed -e 's/-/\\-/g' ;;
      "HEAD "*) printf '%s\n' "${line#HEAD }" | escape | usage_words ;;
      \\fB*) printf '%s\n' "$line" | sed -e 's/-/\\-/g' ;;  # an option tag, styled already
      *) printf '%s\n' "$line" | escape ;;
    esac
  done
}

# The memory-card types with their operations ("mem" lists the types, "mem TYPE" the operations
# of one, each as "    NAME ARGS  - TEXT"); types with the same operations share a list.
memory_cards() {
  local types type ops
  types="$("$vemo" mem 2>&1 | sed -n 's/.*TYPE: //p')" || true
  [ -n "$types" ] || { echo "generate.sh: '$vemo mem' names no card types" >&2; exit 1; }
  declare -A by_ops=()
  local order=()
  for type in $types; do
    ops="$("$vemo" mem "$type" 2>&1 | sed -n 's/^    \(.*\)  - \(.*\)$/\1\t\2/p')" || true
    [ -n "$ops" ] || { echo "generate.sh: '$vemo mem $type' lists no operations" >&2; exit 1; }
    [ -n "${by_ops[$ops]:-}" ] || order+=("$ops")
    by_ops[$ops]+="${by_ops[$ops]:+, }$type"
  done
  for ops in "${order[@]}"; do
    printf '.SS %s\n' "${by_ops[$ops]}"
    while IFS=$'\t' read -r head text; do
      printf '.TP\nHEAD %s\n%s\n' "$head" "$text"
    done <<<"$ops"
  done | render
}

# The help is read whole before it is parsed: a parser that stops early must not cut the
# program's output short.
section() {
  local help
  case "$1" in
    VEMO_*) help="$("$vemo" --help)" || { echo "generate.sh: $vemo --help failed" >&2; exit 1; } ;;
    SIM_*) help="$("$vemo_sim" --help)" || { echo "generate.sh: $vemo_sim --help failed" >&2; exit 1; } ;;
  esac
  case "$1" in
    VEMO_OPTIONS) options <<<"$help" | render ;;
    VEMO_COMMANDS) commands <<<"$help" | render ;;
    VEMO_MEMORY_CARDS) memory_cards ;;
    SIM_OPTIONS) sed 1d <<<"$help" | options | render ;;
    SIM_CONTROL_LINES) control_lines <<<"$help" | render ;;
    *) echo "generate.sh: no section @$1@" >&2; exit 1 ;;
  esac
}

page="$(mktemp)"
trap 'rm -f "$page"' EXIT
while IFS= read -r line; do
  if [[ "$line" =~ ^@([A-Z_]+)@$ ]]; then
    body="$(section "${BASH_REMATCH[1]}")"
    [ -n "$body" ] || { echo "generate.sh: section ${BASH_REMATCH[1]} came out empty" >&2; exit 1; }
    printf '%s\n' "$body"
  else
    printf '%s\n' "${line//@VERSION@/$version}"
  fi
done <"$template" >"$page"
gzip -9n -c "$page" >"$output.tmp"
mv "$output.tmp" "$output"
