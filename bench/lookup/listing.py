#!/usr/bin/env python3
"""qrx printing the State Table for one state in a real pseudo-terminal of 80 by 25 beside
its floor, the sqlite3 shell (with the text comparison loaded) writing the same rows (City,
ZipCode, AreaCode in the State index's order) to a file; paired run by run, the order
alternating, reporting medians and their ratio:

  qrx    from the Enter that answers the prompt to the last byte of the report in the file
         QRX_PRINTER names, and qrx's CPU (user and system, /proc/PID/task/*/schedstat)
         meanwhile; qrx paints its window as it prints, as it does for the user
  shell  the whole process, exec to exit, wall and CPU (user and system)

  bench/lookup/listing.py QRX EXTENSION DB_DIR [STATE] [RUNS] [LISTING]

LISTING is state (the State Table, by default), county, city or areacode: the State-County
Table ("LAKESAN, TX" in place of STATE), the State-City Table ("BELABIN, TX") or the Area
Code Table ("226"), each beside the shell writing its rows in its index's order.

DB_DIR holds QRX.DBZ (for the 1,000,000-row synthetic database: the folder
build/bench-data/synthetic-1000000, which the lookup benchmarks of that size make, for
example build/bin/lookup_startup_bench --benchmark_filter=BM_StartUpHeadless/1000000; its
state TX has 99,999 rows). EXTENSION is the text comparison for the shell (build/lib/libqrxtext.so).
qrx makes its companion files there on the first (warm-up) report.
"""
import os
import select
import statistics
import sys
import tempfile
import time

from ptyrun import cpu_ns, finish, spawn, time_shell

qrx, extension = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
db_dir = os.path.abspath(sys.argv[3])
state = sys.argv[4] if len(sys.argv) > 4 else "TX"
runs = int(sys.argv[5]) if len(sys.argv) > 5 else 11
listing = sys.argv[6] if len(sys.argv) > 6 else "state"
os.chdir(db_dir)
scratch = tempfile.mkdtemp(prefix="qrx-listing-")
printer = os.path.join(scratch, "report.prn")
floor_out = os.path.join(scratch, "shell.txt")
subject, _, of = (part.strip().upper() for part in state.partition(","))
# The keys after Alt+R that choose the listing, a piece of its prompt, and the shell's query.
keys, prompt, query = {
    "state": (b"e", b"(Use the proper",
              f"SELECT City, ZipCode, AreaCode FROM QRXInfo INDEXED BY STATE "
              f"WHERE State = '{subject}' ORDER BY State, City"),
    "county": (b"a", b"Berrien, MI",
               f"SELECT City, ZipCode, AreaCode FROM QRXInfo INDEXED BY County "
               f"WHERE County = '{subject}' AND State = '{of}' ORDER BY County, State, ZipCode"),
    "city": (b"t", b"Saint Joseph, MI",
             f"SELECT ZipCode, AreaCode FROM QRXInfo INDEXED BY STATE "
             f"WHERE State = '{of}' AND City = '{subject}' ORDER BY State, City"),
    # "a" first reaches St&ate-County Table, the second "a" the Area Code Table.
    "areacode": (b"aa\r", b"Area Code?",
                 f"SELECT State, City, County FROM QRXInfo INDEXED BY AreaCode "
                 f"WHERE AreaCode = '{subject}' ORDER BY AreaCode, State, City, ZipCode"),
}[listing]


def size():
    try:
        return os.path.getsize(printer)
    except FileNotFoundError:
        return 0


class Qrx:
    def __init__(self):
        self.pid, self.fd, _ = spawn([qrx], {"QRX_PRINTER": printer})
        self.painted = b""

    def pump(self, done, quiet=10.0):
        """Reads what qrx paints until done() holds (True) or nothing came for quiet s."""
        last = time.perf_counter()
        while not done():
            if select.select([self.fd], [], [], 0.001)[0]:
                data = os.read(self.fd, 65536)
                if not data:
                    return False
                self.painted = (self.painted + data)[-8192:]
                last = time.perf_counter()
            elif time.perf_counter() - last > quiet:
                return False
        return True

    def until_painted(self, text):
        self.painted = b""
        return self.pump(lambda: text in self.painted)

    def report(self, done, quiet=10.0):
        """(wall ms, CPU ms) from the Enter to done()."""
        os.write(self.fd, b"\x1br" + keys)
        if not self.until_painted(prompt):
            raise SystemExit("qrx did not show the listing's prompt")
        os.write(self.fd, state.encode())
        self.pump(lambda: False, 0.05)
        before, start = cpu_ns(self.pid), time.perf_counter()
        os.write(self.fd, b"\r")
        ok = self.pump(done, quiet)
        wall, cpu = time.perf_counter() - start, cpu_ns(self.pid) - before
        if not ok and quiet >= 10:
            raise SystemExit("the report did not arrive whole")
        self.pump(lambda: False, 0.2)  # the window's last paint
        return wall * 1000, cpu / 1e6

    def close(self):
        finish(self.pid, self.fd)


def shell():
    """(wall ms, CPU ms) of the shell writing the rows, exec to exit."""
    return time_shell(extension, query, floor_out)


program = Qrx()
if not program.until_painted(b"\x1b"):
    raise SystemExit("qrx painted nothing")
program.pump(lambda: False, 0.5)
program.report(lambda: False, 1.0)  # warm-up: the report's size, once qrx is quiet
report_size = size()
if report_size == 0:
    raise SystemExit("the listing printed nothing")
shell()
results = {"qrx": [], "shell": []}
for i in range(runs):
    for side in ("qrx", "shell") if i % 2 == 0 else ("shell", "qrx"):
        if side == "qrx":
            whole = size() + report_size
            results["qrx"].append(program.report(lambda: size() >= whole))
        else:
            results["shell"].append(shell())
program.close()
with open(floor_out) as f:
    rows = sum(1 for _ in f)


def median(side, k):
    return statistics.median(r[k] for r in results[side])


print(f"{listing} listing for {state}: {runs} paired runs, database {db_dir}; the shell wrote {rows} rows")
print(f"{'':16}{'qrx':>12}{'shell':>12}{'ratio':>8}")
for k, name in ((0, "wall (ms)"), (1, "CPU (ms)")):
    q, s = median("qrx", k), median("shell", k)
    print(f"{name:16}{q:12.1f}{s:12.1f}{q / s:8.2f}")
os.remove(printer)
os.remove(floor_out)
os.rmdir(scratch)
