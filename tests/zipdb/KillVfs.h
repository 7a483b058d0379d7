#pragma once
// An SQLite VFS over the system's one that counts the steps by which a change reaches the
// disk (every write, sync, truncation and deletion of a database, journal or
// super-journal) and can end the process with SIGKILL just after a given step, as a crash
// would: nothing after it reaches the files; or refuses the writes to one file, as a file
// that stopped taking writes while open does. Installed as the default VFS while the object
// lives, so the engine uses it without knowing (files opened before keep the system's VFS).

#include <cstdint>
#include <functional>
#include <string>

namespace zipdb::test {

class KillVfs {
public:
    KillVfs();   // registers the VFS as SQLite's default
    ~KillVfs();  // the system's VFS is the default again
    KillVfs(const KillVfs&) = delete;
    KillVfs& operator=(const KillVfs&) = delete;

    // Counts from zero again; with `killAt` > 0 the process is killed just after step
    // number `killAt` (counted from 1).
    static void Arm(std::int64_t killAt = 0);
    static std::int64_t Steps();  // counted since the last Arm
    // While on, every lock SQLite asks for fails with an I/O error, as when the file's
    // locks go away under the program: how a test makes reading fail after a rollback.
    static void FailLocks(bool on);
    // FailLocks for the file named `fileName` (no folder) alone; "" for none.
    static void FailLocksOf(std::string fileName);
    // Every write to the file named `fileName` (no folder) fails from now on as the system
    // fails a write it does not permit (EPERM); "" lets every file take writes again.
    static void RefuseWrites(std::string fileName);
};

// Runs `work` in a child process with KillVfs armed to kill at step `killAt` (0: never),
// and waits for it. Returns the steps it counted when it ended normally (its exit status
// carries no more than that, so `work` must report through its return value), or -1 when
// the child was killed. Any other ending (an exception, another signal) fails the test.
std::int64_t RunKilledAt(std::int64_t killAt, const std::function<void()>& work);

}  // namespace zipdb::test
