"""What the pseudo-terminal benchmarks of qrx share: a program started on a fresh 80 by 25
pseudo-terminal, its CPU time, whether it waits for input, and its end."""
import fcntl
import os
import select
import signal
import struct
import termios
import time


def spawn(argv, extra_env=None):
    """argv on the slave side of a fresh pseudo-terminal (its controlling terminal), started
    with posix_spawn so that the start costs what a shell's would; (pid, master fd, start
    time)."""
    # No locale from the environment: where locales are not in one archive, setlocale reads
    # a dozen files, the same for every program, which would only hide the difference.
    env = {k: v for k, v in os.environ.items() if k != "LANG" and not k.startswith("LC_")}
    env["TERM"] = "xterm-256color"
    env.update(extra_env or {})
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    actions = [(os.POSIX_SPAWN_OPEN, 0, os.ttyname(slave), os.O_RDWR, 0),
               (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, env, file_actions=actions, setsid=True)
    os.close(slave)
    return pid, master, start


def cpu_ns(pid):
    """The CPU time (user and system) of every thread of pid so far, in ns."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as f:
            total += int(f.read().split()[0])
    return total


def sleeping(pid):
    """Whether every thread of pid sleeps (waits for input)."""
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] != "S":
                    return False
    except FileNotFoundError:
        return False
    return True


def finish(pid, fd):
    """Ends the program, reading what it still writes, and closes its terminal."""
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        while select.select([fd], [], [], 0.05)[0] and os.read(fd, 65536):
            pass
    except OSError:
        pass
    os.waitpid(pid, 0)
    os.close(fd)


def time_shell(extension, sql, out_path=os.devnull):
    """(wall ms, CPU ms) of the sqlite3 shell (the text comparison loaded from EXTENSION)
    running SQL on QRX.DBZ of the current folder, its output to OUT_PATH, exec to exit."""
    sqlite = "/usr/bin/sqlite3"
    with open(out_path, "w") as out:
        start = time.perf_counter()
        pid = os.posix_spawn(sqlite, [sqlite, "-readonly", "-cmd", ".load " + extension,
                                      "QRX.DBZ", sql], os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, out.fileno(), 1)])
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
    if status != 0:
        raise SystemExit("the sqlite3 shell failed")
    return wall * 1000, (usage.ru_utime + usage.ru_stime) * 1000
