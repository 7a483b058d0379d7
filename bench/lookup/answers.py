#!/usr/bin/env python3
"""qrx answering a prompt in a real pseudo-terminal of 80 by 25: from the Enter that answers
it to the last byte of the screen update that follows (the update is over once the terminal
has been quiet for a while and qrx sleeps waiting for a key), wall time and qrx's CPU (user
and system, /proc/PID/task/*/schedstat) meanwhile; medians of RUNS runs.

  near    Search > Near Zip Code..., answered "ZIP, DISTANCE" (miles): the list window
  search  Quick Search (Ctrl+S), answered "CITY, STATE": the record found; paired run by run,
          the order alternating, with the sqlite3 shell (the text comparison loaded) running
          the search's own SELECT, exec to exit

  bench/lookup/answers.py QRX EXTENSION DB_DIR near ZIP DISTANCE [RUNS] [first]
  bench/lookup/answers.py QRX EXTENSION DB_DIR search "CITY, STATE" [RUNS]

With `first`, each run is the first question of a qrx started for it (nothing is left from an
earlier question); else the later questions of one qrx.
DB_DIR holds QRX.DBZ. The near list needs its coordinates: the database made from the shipped
data (qrxprep, then qrxgen) or the 1,000,000-row one of the find benchmarks
(find_bench_database SHIPPED_DIR OUT_DIR 1000000). EXTENSION is build/lib/libqrxtext.so.
"""
import os
import select
import statistics
import sys
import time

from ptyrun import cpu_ns, finish, sleeping, spawn, time_shell

qrx, extension = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
db_dir = os.path.abspath(sys.argv[3])
what = sys.argv[4]
if what == "near":
    answer = f"{sys.argv[5]}, {sys.argv[6]}"
    runs = int(sys.argv[7]) if len(sys.argv) > 7 else 21
    first = len(sys.argv) > 8 and sys.argv[8] == "first"
    keys, prompt = b"\x1bsn", b"Zip Code, Distance"
elif what == "search":
    answer = sys.argv[5]
    runs = int(sys.argv[6]) if len(sys.argv) > 6 else 21
    first = False
    keys, prompt = b"\x13", b"City, State"
else:
    raise SystemExit("near or search")
os.chdir(db_dir)
QUIET = 0.03  # s without output, with qrx asleep: the update is over


class Qrx:
    def __init__(self):
        self.pid, self.fd, _ = spawn([qrx])

    def settle(self):
        """Reads until the terminal is quiet and qrx sleeps; (the time of the last byte,
        all that was read)."""
        last, seen = time.perf_counter(), b""
        while True:
            if select.select([self.fd], [], [], 0.001)[0]:
                data = os.read(self.fd, 65536)
                if not data:
                    raise SystemExit("qrx ended")
                seen += data
                last = time.perf_counter()
            elif time.perf_counter() - last > QUIET and sleeping(self.pid):
                return last, seen

    def until(self, text):
        seen = b""
        deadline = time.perf_counter() + 10
        while text not in seen:
            if time.perf_counter() > deadline:
                raise SystemExit(f"qrx did not show {text!r}")
            if select.select([self.fd], [], [], 0.01)[0]:
                seen = (seen + os.read(self.fd, 65536))[-8192:]

    def answer(self):
        """(wall ms, CPU ms) from the Enter to the last byte of the update."""
        os.write(self.fd, keys)
        self.until(prompt)
        os.write(self.fd, answer.encode())
        self.settle()
        before, start = cpu_ns(self.pid), time.perf_counter()
        os.write(self.fd, b"\r")
        last, seen = self.settle()
        cpu = cpu_ns(self.pid) - before
        if what == "near":
            if b"Within" not in seen:
                raise SystemExit(f"no list window: {seen[-600:]!r}")
            os.write(self.fd, b"\x1b")  # closes it
            self.settle()
        return (last - start) * 1000, cpu / 1e6

    def close(self):
        finish(self.pid, self.fd)


def shell_query():
    city, _, state = (part.strip().upper() for part in answer.partition(","))
    return (f"SELECT * FROM QRXInfo INDEXED BY STATE WHERE (State, City, qrx_row) >= "
            f"('{state}', '{city}', 0) ORDER BY State, City, qrx_row LIMIT 1")


def shell():
    """(wall ms, CPU ms) of the shell's SELECT, exec to exit."""
    return time_shell(extension, shell_query())


results = {"qrx": [], "shell": []}
if first:
    for i in range(runs):
        program = Qrx()
        program.settle()
        results["qrx"].append(program.answer())
        program.close()
else:
    program = Qrx()
    program.settle()
    program.answer()  # warm-up
    for i in range(runs):
        sides = ("qrx", "shell") if i % 2 == 0 else ("shell", "qrx")
        for side in sides if what == "search" else ("qrx",):
            results[side].append(program.answer() if side == "qrx" else shell())
    program.close()


def median(side, k):
    return statistics.median(r[k] for r in results[side])


print(f"{what} {answer!r}: {runs} runs{' (first questions)' if first else ''}, "
      f"database {db_dir}")
if what == "near":
    print(f"Enter to the list window painted: wall {median('qrx', 0):.1f} ms, "
          f"CPU {median('qrx', 1):.1f} ms")
else:
    print(f"{'':16}{'qrx':>12}{'shell':>12}{'ratio':>8}")
    for k, name in ((0, "wall (ms)"), (1, "CPU (ms)")):
        q, s = median("qrx", k), median("shell", k)
        print(f"{name:16}{q:12.1f}{s:12.1f}{q / s:8.2f}")
