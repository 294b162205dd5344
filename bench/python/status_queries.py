"""The Python side of BM_StatusQueryPythonBesideC: at each line "go" on stdin it opens the port
(PORT BAUD), runs one untimed and then COUNT timed status queries through the vemo package,
closes the port and prints the sums of their times and of this thread's processor time."""

import sys
import time

import vemo

port, baud, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for line in sys.stdin:
    if line.strip() != "go":
        break
    wall = cpu = 0.0
    with vemo.Reader(port, baud=baud) as reader:
        reader.machine.position()
        for _ in range(count):
            c0, t0 = time.thread_time(), time.perf_counter()
            reader.machine.position()
            wall += time.perf_counter() - t0
            cpu += time.thread_time() - c0
    print(wall, cpu, flush=True)
