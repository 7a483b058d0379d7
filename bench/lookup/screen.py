#!/usr/bin/env python3
"""qrx beside its floor (Floor.cpp) in a real pseudo-terminal of 80 by 25, paired run by run
(the order alternating), reporting medians and their ratio:

  start-up    exec to the last byte of the first screen (the first record painted); the
              screen is over once the terminal has been quiet for a while and the program
              sleeps waiting for a key
  keys        the CPU (user and system, from /proc/PID/task/*/schedstat) of KEYS Down keys,
              each sent once the screen of the one before is painted, per key
  system calls of the start-up (strace -f), up to the last write of the first screen, and
              the writes that screen went out in

  bench/lookup/screen.py QRX FLOOR DB_DIR [RUNS] [KEYS]

DB_DIR holds QRX.DBZ; qrx makes its companion files there on the first (warm-up) run.
"""
import os
import re
import select
import shutil
import signal
import statistics
import sys
import tempfile
import time

from ptyrun import cpu_ns, finish, sleeping, spawn

qrx, floor = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
db_dir = os.path.abspath(sys.argv[3])
runs = int(sys.argv[4]) if len(sys.argv) > 4 else 21
keys = int(sys.argv[5]) if len(sys.argv) > 5 else 200
os.chdir(db_dir)
DOWN = b"\x1bOB"  # the Down key of a terminal in keypad mode, as both programs set it


def settle(fd, pid, quiet_ms, need_output=True):
    """Reads until the terminal has been quiet for quiet_ms and pid sleeps; the time of the
    last byte read."""
    last, got = None, not need_output
    while True:
        ready, _, _ = select.select([fd], [], [], quiet_ms / 1000)
        if ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                return last
            if not data:
                return last
            last, got = time.perf_counter(), True
        elif got and sleeping(pid):
            return last


def run(program):
    """(start-up ms, CPU µs per Down key) of one run."""
    pid, fd, start = spawn([program])
    painted = settle(fd, pid, 100)
    before = cpu_ns(pid)
    for _ in range(keys):
        os.write(fd, DOWN)
        settle(fd, pid, 2)
    per_key = (cpu_ns(pid) - before) / keys / 1000
    finish(pid, fd)
    return (painted - start) * 1000, per_key


def system_calls(program):
    """(system calls, writes to the terminal) up to the last write of the first screen."""
    strace = shutil.which("strace")
    if not strace:
        return None
    with tempfile.TemporaryDirectory() as tmp:
        trace = os.path.join(tmp, "trace")
        pid, fd, _ = spawn([strace, "-f", "-qq", "-o", trace, program])
        settle(fd, pid, 300)
        # strace ignores SIGTERM while it traces: the program it runs is ended instead, and
        # strace ends with it.
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            for child in f.read().split():
                os.kill(int(child), signal.SIGTERM)
        finish(pid, fd)
        with open(trace) as f:
            calls = [line for line in f if "resumed>" not in line and not re.search(r"^\d+\s+(\+\+\+|---)", line)]
    calls = [re.sub(r"^\d+\s+", "", line) for line in calls]
    writes = [i for i, line in enumerate(calls) if line.startswith("write(1,")]
    if not writes:
        return len(calls), 0
    first_read = next((i for i, line in enumerate(calls) if line.startswith("read(0,")), len(calls))
    screen = [i for i in writes if i < first_read] or writes
    return screen[-1] + 1, len(screen)


run(qrx)  # companion files, caches
results = {qrx: [], floor: []}
for i in range(runs):
    for program in (qrx, floor) if i % 2 == 0 else (floor, qrx):
        results[program].append(run(program))


def median(program, k):
    return statistics.median(r[k] for r in results[program])


print(f"{runs} paired runs, {keys} Down keys each, database {db_dir}")
print(f"{'':28}{'qrx':>12}{'floor':>12}{'ratio':>8}")
for k, name, unit in ((0, "start to first paint", "ms"), (1, "CPU per Down key", "µs")):
    q, f = median(qrx, k), median(floor, k)
    print(f"{name + ' (' + unit + ')':28}{q:12.3f}{f:12.3f}{q / f:8.2f}")
q, f = system_calls(qrx), system_calls(floor)
if q and f:
    print(f"{'start-up system calls':28}{q[0]:12d}{f[0]:12d}{q[0] / f[0]:8.2f}")
    print(f"{'writes of the first screen':28}{q[1]:12d}{f[1]:12d}")
else:
    print("strace is not installed: no system call counts")
