#!/usr/bin/env python3
"""Whole-process timings of qrxfind (exec to exit, median of RUNS), side by side with the
same lookups through the sqlite3 shell (with the text comparison loaded) and, where the npm
package zipcodes is installed (NODE_PATH, or ./node_modules of the scratch folder given as
ZIPCODES_DIR), through node.

  bench/find/bench.py BIN_DIR DB_DIR [DB_DIR ...]

Each DB_DIR holds a QRX.DBZ to time on, with coordinates: built by qrxprep and qrxgen from
the shipped data, or the 1,000,000-row one that find_bench_database makes from it. RUNS
(the environment) sets the number of runs, 41 by default. node's package has its own data
of the real size, so it is timed beside the first folder only.

QRX.DBZ keeps its points packed, which SQL cannot read; the shell's radius search runs on a
plain table of every zip code's point (qrx_geo: zip_code, latitude, longitude), written once
per folder into a scratch file from qrxfind's own list of every point.
"""
import csv
import io
import os
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

bin_dir = os.path.abspath(sys.argv[1])
db_dirs = [os.path.abspath(d) for d in sys.argv[2:]]
runs = int(os.environ.get("RUNS", "41"))
qrxfind = os.path.join(bin_dir, "qrxfind")
extension = os.path.join(bin_dir, "..", "lib", "libqrxtext")
sqlite = shutil.which("sqlite3")
node = shutil.which("node")
zipcodes = os.environ.get("ZIPCODES_DIR")


def median_ms(argv, db_dir):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(argv, cwd=db_dir, stdout=subprocess.DEVNULL, check=False)
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)


def shell(sql, file="QRX.DBZ"):
    return [sqlite, "-readonly", "-csv", "-cmd", ".load " + extension, file, sql]


scratch = tempfile.mkdtemp(prefix="bench-find-")


def points_file(db_dir, number):
    """A scratch database with a plain table of the points of DB_DIR's QRX.DBZ."""
    path = os.path.join(scratch, f"points-{number}.db")
    every = subprocess.run([qrxfind, "--near", "49085", "--km", "20100", "--format", "csv",
                            "--fields", "zip,latitude,longitude"], cwd=db_dir,
                           capture_output=True, text=True, check=True).stdout
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE qrx_geo(zip_code TEXT PRIMARY KEY, latitude REAL NOT NULL, "
               "longitude REAL NOT NULL)")
    db.executemany("INSERT OR IGNORE INTO qrx_geo VALUES (?, ?, ?)",
                   ((r["zip"], float(r["latitude"]), float(r["longitude"]))
                    for r in csv.DictReader(io.StringIO(every))))
    db.commit()
    db.close()
    return path


# 25 miles around 49085 with the same box and the same great-circle distance.
near_sql = (
    "WITH c AS (SELECT latitude la, longitude lo FROM qrx_geo WHERE zip_code = '49085') "
    "SELECT g.zip_code, 6371.0088 * 2 * asin(sqrt(pow(sin(radians(g.latitude - c.la) / 2), 2) + "
    "cos(radians(c.la)) * cos(radians(g.latitude)) * pow(sin(radians(g.longitude - c.lo) / 2), 2))) / 1.609344 d "
    "FROM c, qrx_geo g "
    "WHERE g.latitude BETWEEN c.la - 0.37 AND c.la + 0.37 "
    "AND g.longitude BETWEEN c.lo - 0.49 AND c.lo + 0.49 AND d <= 25 ORDER BY d")

cases = [
    ("zip code 49085", [qrxfind, "49085"],
     shell("SELECT * FROM QRXInfo WHERE ZipCode = '49085'"),
     "console.log(JSON.stringify(require('zipcodes').lookup(49085)))"),
    ("city Kalamazoo, MI", [qrxfind, "--city", "Kalamazoo", "--state", "MI"],
     shell("SELECT * FROM QRXInfo WHERE State = 'MI' AND City = 'kalamazoo' ORDER BY State, City"),
     "console.log(JSON.stringify(require('zipcodes').lookupByName('Kalamazoo', 'MI')))"),
    ("--near 49085 --miles 25", [qrxfind, "--near", "49085", "--miles", "25"], "near",
     "console.log(JSON.stringify(require('zipcodes').radius(49085, 25)))"),
    ("--state TX --format csv", [qrxfind, "--state", "TX", "--format", "csv"],
     shell("SELECT * FROM QRXInfo WHERE State = 'TX' ORDER BY State, City"),
     "console.log(JSON.stringify(require('zipcodes').lookupByState('TX')))"),
]

print(f"median of {runs} runs, whole process, milliseconds")
for number, db_dir in enumerate(db_dirs):
    print(f"\n{db_dir}")
    print(f"{'lookup':26} {'qrxfind':>8} {'sqlite3':>8} {'ratio':>6} {'node':>8} {'ratio':>6}")
    points = points_file(db_dir, number) if sqlite else None
    for name, find, sql, js in cases:
        if sql == "near":
            sql = shell(near_sql, points)
        f = median_ms(find, db_dir)
        s = median_ms(sql, db_dir) if sqlite else float("nan")
        line = f"{name:26} {f:8.2f} {s:8.2f} {s / f:6.1f}"
        if node and zipcodes and number == 0:
            n = median_ms([node, "-e", f"process.chdir({zipcodes!r}); module.paths.unshift({zipcodes + '/node_modules'!r}); " + js], db_dir)
            line += f" {n:8.2f} {n / f:6.1f}"
        print(line)
shutil.rmtree(scratch)
