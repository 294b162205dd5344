#!/usr/bin/env bash
# Installs the build into a fresh prefix, builds a C99 and a C++ host against the installed tree
# (once through pkg-config, once through find_package(Vemo)) and runs each against the installed
# virtual unit.  Usage: consumers.sh BUILD_DIR WORK_DIR
set -euo pipefail
build="$1"
work="$2"
here="$(cd "$(dirname "$0")" && pwd)"
rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

libdir="$(dirname "$(find "$prefix" -name 'libVemo_Dll.so' | head -n1)")"
for f in "$prefix/include/vemo/driver/api.h" "$prefix/include/vemo/fincard/api.h" \
         "$libdir/pkgconfig/vemo-dll.pc" "$libdir/pkgconfig/fincard.pc" \
         "$libdir/cmake/Vemo/VemoConfig.cmake" "$prefix/bin/vemo" "$prefix/bin/vemo-sim" \
         "$prefix/share/vemo/fixtures/bank-debit.json" "$prefix/share/man/man1/vemo.1.gz" \
         "$prefix/share/man/man1/vemo-sim.1.gz" "$prefix/share/bash-completion/completions/vemo" \
         "$prefix/share/bash-completion/completions/vemo-sim"; do
  [ -e "$f" ] || { echo "not installed: $f"; exit 1; }
done
# The API reference, when the build made it.
[ ! -e "$build/docs/html/index.html" ] || [ -e "$prefix/share/doc/libvemo-dev/html/index.html" ] ||
  { echo "not installed: the API reference"; exit 1; }
# man finds the installed page.
[ "$(MANPATH="$prefix/share/man" man -w vemo)" = "$prefix/share/man/man1/vemo.1.gz" ] ||
  { echo "man -w vemo: not the installed page"; exit 1; }
# Both libraries carry their soname.
for lib in Vemo_Dll fincard; do
  soname="$(readelf -d "$libdir/lib$lib.so" | sed -n 's/.*SONAME.*\[\(.*\)\].*/\1/p')"
  [ "$soname" = "lib$lib.so.1" ] || { echo "lib$lib.so: soname '$soname'"; exit 1; }
done

# Through pkg-config.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
mkdir -p "$work/pkg-config"
cc -std=c99 -pedantic -Wall -Wextra -Werror "$here/consumer/consumer.c" \
  $(pkg-config --cflags --libs vemo-dll fincard) -Wl,-rpath,"$libdir" -o "$work/pkg-config/consumer_c"
c++ -std=c++17 -Wall -Wextra -Werror "$here/consumer/consumer.cpp" \
  $(pkg-config --cflags --libs vemo-dll fincard) -Wl,-rpath,"$libdir" -o "$work/pkg-config/consumer_cxx"

# Through the CMake package.
cmake -S "$here/consumer" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_BUILD_RPATH="$libdir" >/dev/null
cmake --build "$work/cmake" >/dev/null

# Each host against its own installed virtual unit, which must find its installed card files.
sim_pid=""
stop_sim() { [ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; sim_pid=""; }
trap stop_sim EXIT
run_against_sim() {  # PROGRAM SIM_ARGS...
  local program="$1"; shift
  local link="$work/sim.tty"
  rm -f "$link"
  "$prefix/bin/vemo-sim" --quiet --link "$link" --socket "$work/sim.sock" "$@" \
    < /dev/null > "$work/sim.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 100); do [ -e "$link" ] && break; sleep 0.05; done
  [ -e "$link" ] || { echo "vemo-sim did not start:"; cat "$work/sim.out"; exit 1; }
  "$program" "$link"
  stop_sim
}
for way in pkg-config cmake; do
  echo "== $way"
  run_against_sim "$work/$way/consumer_c"
  run_against_sim "$work/$way/consumer_cxx" --operator bank-debit
done
