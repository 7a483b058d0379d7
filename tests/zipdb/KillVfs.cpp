/*
 * Passes SQLite's file calls on to the system's VFS through forwarding functions. Open puts the
 * real file behind the shim's own and hands SQLite kMethods; later calls find the real file again
 * through Real. Writes, truncations, syncs and deletions also go through Step, which counts them
 * once done and kills the process at the armed number. The settings are globals of the process,
 * shared by all files opened through the shim, so it serves one KillVfs at a time. RunKilledAt
 * forks, so that the kill ends only the child, and gets the count back through a pipe.
 */
#include "KillVfs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace zipdb::test {

namespace {

// A fork copies these variables, so what a child counts never shows in the parent.
std::int64_t steps = 0;
std::int64_t killAtStep = 0;
bool failLocks = false;
std::string refused, lockRefused;
sqlite3_vfs* real = nullptr;
// SQLite keeps a pointer to a registered VFS, not a copy, so it has to be a static object.
sqlite3_vfs shim;

// Counts a step that has just been done; kills the process when it is the one.
int Step(int rc) {
    // A step counts even when the real call reported an error in rc.
    ++steps;
    // SIGKILL cannot be caught, so no destructor or SQLite cleanup runs. Armed with 3, two steps
    // return as usual; the third is done, but its caller never learns the result.
    if (killAtStep > 0 && steps >= killAtStep) kill(getpid(), SIGKILL);
    return rc;
}

// A file of the shim: the real file follows it in the same allocation.
struct ShimFile {
    // Has to stay the first member: SQLite knows only this part, and Real casts its address back
    // to the whole ShimFile.
    sqlite3_file base;
    sqlite3_file* real;
    const char* name;  // SQLite keeps it until the file is closed
};

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }

int Close(sqlite3_file* f) {
    const int rc = Real(f)->pMethods ? Real(f)->pMethods->xClose(Real(f)) : SQLITE_OK;
    return rc;
}
int Read(sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
    // The result must go back unchanged, because SQLite takes SQLITE_IOERR_SHORT_READ as the sign
    // of a read past the end.
    return Real(f)->pMethods->xRead(Real(f), out, n, at);
}
// Whether `f` is the file named `fileName` (no folder; "" names none).
bool Named(sqlite3_file* f, const std::string& fileName) {
    const char* name = reinterpret_cast<ShimFile*>(f)->name;
    // SQLite opens temporary files without a name, so a null pointer is normal here.
    if (fileName.empty() || name == nullptr) return false;
    const std::string_view path(name);
    // The size test comes first and is strict, so the index of the character before the name
    // cannot go below zero. For QRX.DBZ, /tmp/QRX.DBZ matches with a slash at 12 - 7 - 1 = 4;
    // /tmp/OLDQRX.DBZ and QRX.DBZ-journal do not.
    return path.size() > fileName.size() && path.ends_with(fileName) &&
           path[path.size() - fileName.size() - 1] == '/';
}
bool Refused(sqlite3_file* f) { return Named(f, refused); }
int Write(sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
    if (Refused(f)) {
        // On Unix the system's VFS gives errno as its last error and LastError passes that on, so
        // SQLite sees EPERM as the cause. A refused write returns before Step and is not counted.
        errno = EPERM;
        return SQLITE_IOERR_WRITE;
    }
    return Step(Real(f)->pMethods->xWrite(Real(f), data, n, at));
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    return Step(Real(f)->pMethods->xTruncate(Real(f), size));
}
int Sync(sqlite3_file* f, int flags) { return Step(Real(f)->pMethods->xSync(Real(f), flags)); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) {
    // An I/O error, unlike SQLITE_BUSY, does not make SQLite wait and try again. Unlock is left
    // alone, so locks already held can still be released.
    if (failLocks || Named(f, lockRefused)) return SQLITE_IOERR_LOCK;
    return Real(f)->pMethods->xLock(Real(f), level);
}
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}

// Version 1: no shared memory (no WAL) and no memory mapping through the shim.
const sqlite3_io_methods kMethods = {1,
                                     Close,
                                     Read,
                                     Write,
                                     Truncate,
                                     Sync,
                                     FileSize,
                                     Lock,
                                     Unlock,
                                     CheckReservedLock,
                                     FileControl,
                                     SectorSize,
                                     DeviceCharacteristics,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<ShimFile*>(f);
    // This address lies inside the allocation because the constructor adds the real VFS's szOsFile
    // to the size of ShimFile.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->name = name;
    const int rc = real->xOpen(real, name, file->real, flags, outFlags);
    // SQLite calls xClose whenever the methods are set, even after a failed open, so they are set
    // exactly when the real file has some.
    file->base.pMethods = file->real->pMethods ? &kMethods : nullptr;
    return rc;
}
int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    // In SQLite's delete journal mode a transaction commits when its journal is removed, so a kill
    // just after this step leaves the change in place.
    return Step(real->xDelete(real, name, syncDir));
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return real->xAccess(real, name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return real->xFullPathname(real, name, n, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return real->xDlOpen(real, name); }
void DlError(sqlite3_vfs*, int n, char* out) { real->xDlError(real, n, out); }
void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return real->xDlSym(real, handle, symbol);
}
void DlClose(sqlite3_vfs*, void* handle) { real->xDlClose(real, handle); }
int Randomness(sqlite3_vfs*, int n, char* out) { return real->xRandomness(real, n, out); }
int Sleep(sqlite3_vfs*, int microseconds) { return real->xSleep(real, microseconds); }
int CurrentTime(sqlite3_vfs*, double* out) { return real->xCurrentTime(real, out); }
int LastError(sqlite3_vfs*, int n, char* out) {
    return real->xGetLastError ? real->xGetLastError(real, n, out) : 0;
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return real->xCurrentTimeInt64(real, out);
}

}  // namespace

KillVfs::KillVfs() {
    sqlite3_initialize();
    // Must come before the registration: with the shim already the default, real would point to
    // the shim and every call would call itself without end.
    real = sqlite3_vfs_find(nullptr);
    std::memset(&shim, 0, sizeof shim);
    // Version 2 is the one that adds xCurrentTimeInt64; the fields of later versions stay zero.
    shim.iVersion = 2;
    shim.szOsFile = int(sizeof(ShimFile)) + real->szOsFile;
    shim.mxPathname = real->mxPathname;
    shim.zName = "killvfs";
    shim.xOpen = Open;
    shim.xDelete = Delete;
    shim.xAccess = Access;
    shim.xFullPathname = FullPathname;
    shim.xDlOpen = DlOpen;
    shim.xDlError = DlError;
    shim.xDlSym = DlSym;
    shim.xDlClose = DlClose;
    shim.xRandomness = Randomness;
    shim.xSleep = Sleep;
    shim.xCurrentTime = CurrentTime;
    shim.xGetLastError = LastError;
    shim.xCurrentTimeInt64 = CurrentTimeInt64;
    sqlite3_vfs_register(&shim, 1);
    // Resets the count and the kill point only; refused writes and failing locks stay as they were
    // last set.
    Arm(0);
}

KillVfs::~KillVfs() {
    // Connections opened through the shim can go on using it, as it and its methods are static;
    // only new ones get the system's VFS.
    sqlite3_vfs_unregister(&shim);
    sqlite3_vfs_register(real, 1);
}

void KillVfs::Arm(std::int64_t killAt) {
    steps = 0;
    killAtStep = killAt;
}

std::int64_t KillVfs::Steps() { return steps; }

void KillVfs::FailLocks(bool on) { failLocks = on; }
void KillVfs::RefuseWrites(std::string fileName) { refused = std::move(fileName); }
void KillVfs::FailLocksOf(std::string fileName) { lockRefused = std::move(fileName); }

std::int64_t RunKilledAt(std::int64_t killAt, const std::function<void()>& work) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        ADD_FAILURE() << "pipe";
        return -2;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        int status = 0;
        try {
            // Armed after the fork, so steps done earlier by the test do not count.
            KillVfs::Arm(killAt);
            work();
            const std::int64_t counted = KillVfs::Steps();
            if (write(pipeFds[1], &counted, sizeof counted) != sizeof counted) status = 2;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child: %s\n", e.what());
            status = 3;
        }
        // Leaves without exit handlers or flushing buffers inherited from the parent, and never
        // returns into the test runner.
        _exit(status);
    }
    // Needed for the read below to end: while the parent held a writing end, a killed child would
    // leave it waiting forever.
    close(pipeFds[1]);
    std::int64_t counted = -1;
    const bool reported = read(pipeFds[0], &counted, sizeof counted) == sizeof counted;
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 && reported)
        << "the child ended with status " << status << " at kill point " << killAt;
    return counted;
}

}  // namespace zipdb::test
