#!/usr/bin/env bash
# The library exports exactly the functions its header declares with the export macro, and the
# header declares nothing the library lacks.  Usage: check_exports.sh CC HEADER LIBRARY
set -euo pipefail
cc="$1"
header="$2"
library="$3"
# The preprocessed header (comments gone, the export macro expanded to its visibility attribute):
# every declaration that carries the attribute, its name being the identifier before the "(".
declared="$(printf '#include "%s"\n' "$header" | "$cc" -E -P -x c - |
  tr '\n' ' ' | tr ';' '\n' | grep 'visibility *( *"default" *)' |
  sed 's/.*visibility *( *"default" *) *) *)//; s/(.*//' | awk '{print $NF}' | tr -d '*' | sort -u)"
# Sanitizer and coverage runtimes add their own hooks to an instrumented build.
exported="$(nm -D --defined-only "$library" | awk '{print $NF}' |
  grep -v -E '^(__asan|__ubsan|__sanitizer|__sancov|__lsan|_init$|_fini$)' | sort -u)"
[ -n "$declared" ] || { echo "no exports found in $header"; exit 1; }
status=0
if extra="$(comm -13 <(echo "$declared") <(echo "$exported"))" && [ -n "$extra" ]; then
  echo "exported by $(basename "$library") but not declared in $header:"; echo "$extra"; status=1
fi
if missing="$(comm -23 <(echo "$declared") <(echo "$exported"))" && [ -n "$missing" ]; then
  echo "declared in $header but not exported by $(basename "$library"):"; echo "$missing"; status=1
fi
echo "$(echo "$declared" | wc -l) exports of $(basename "$library") match $(basename "$header")"
exit $status
