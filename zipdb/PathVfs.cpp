/*
 * Wraps SQLite's default VFS in a second sqlite3_vfs whose methods forward to the wrapped one,
 * reached through pAppData. FullPathname alone makes a choice about names: it asks Plain and lstat
 * whether to copy the path or pass it on. PathVfs builds, registers and remembers one wrapper for
 * each default VFS it meets, under a mutex, and later calls find that wrapper again.
 */
#include "zipdb/PathVfs.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zipdb {

namespace {

sqlite3_vfs* Base(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

// An absolute path with no empty, "." or ".." component: already what SQLite would make
// of it, but for links.
bool Plain(std::string_view path) {
    if (path.size() < 2 || path[0] != '/' || path.back() == '/') return false;
    // In "/a//b" the second pass starts on the slash at index 3, finds an empty part and fails.
    // The last component ends at the path's size, so start becomes size + 1 and the loop ends.
    for (std::size_t start = 1; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

int FullPathname(sqlite3_vfs* vfs, const char* path, int size, char* out) {
    const std::size_t length = std::strlen(path);
    struct stat st {};
    // The strict length test leaves room for the terminating zero. lstat looks at a link itself,
    // not its target; a file that does not exist yet fails here and goes to the base VFS.
    if (Plain(path) && int(length) < size && ::lstat(path, &st) == 0 && !S_ISLNK(st.st_mode)) {
        std::memcpy(out, path, length + 1);
        return SQLITE_OK;
    }
    return Base(vfs)->xFullPathname(Base(vfs), path, size, out);
}

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    return Base(vfs)->xOpen(Base(vfs), name, file, flags, outFlags);
}
int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    return Base(vfs)->xDelete(Base(vfs), name, syncDir);
}
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return Base(vfs)->xAccess(Base(vfs), name, flags, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) { return Base(vfs)->xDlOpen(Base(vfs), name); }
void DlError(sqlite3_vfs* vfs, int n, char* out) { Base(vfs)->xDlError(Base(vfs), n, out); }
void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    return Base(vfs)->xDlSym(Base(vfs), handle, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* handle) { Base(vfs)->xDlClose(Base(vfs), handle); }
int Randomness(sqlite3_vfs* vfs, int n, char* out) {
    return Base(vfs)->xRandomness(Base(vfs), n, out);
}
int Sleep(sqlite3_vfs* vfs, int microseconds) { return Base(vfs)->xSleep(Base(vfs), microseconds); }
int CurrentTime(sqlite3_vfs* vfs, double* out) { return Base(vfs)->xCurrentTime(Base(vfs), out); }
int LastError(sqlite3_vfs* vfs, int n, char* out) {
    return Base(vfs)->xGetLastError ? Base(vfs)->xGetLastError(Base(vfs), n, out) : 0;
}
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    sqlite3_vfs* base = Base(vfs);
    // The wrapper declares version 2, so SQLite may call this even over a version 1 base, which
    // lacks the field. Days are then scaled to milliseconds: 2440587.5 gives 210866760000000.
    if (base->iVersion >= 2 && base->xCurrentTimeInt64) return base->xCurrentTimeInt64(base, out);
    double days = 0;
    const int rc = base->xCurrentTime(base, &days);
    *out = sqlite3_int64(days * 86400000.0);
    return rc;
}

// The registered zName points into name, so the two must live together at a fixed address.
struct Shim {
    sqlite3_vfs vfs{};
    std::string name;
};

}  // namespace

sqlite3_vfs* PathVfs() {
    if (sqlite3_initialize() != SQLITE_OK) return nullptr;
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    if (!base) return nullptr;
    // One over each VFS that was the default when a connection opened (a test installs its
    // own for a while): a file keeps the one it was opened with. Never freed, since SQLite
    // keeps pointing at them.
    static std::mutex mutex;
    static auto& shims = *new std::vector<std::unique_ptr<Shim>>();
    // Held through both search and registration, so two threads cannot make two wrappers for one
    // base.
    const std::lock_guard lock(mutex);
    for (const auto& shim : shims) {
        if (shim->vfs.pAppData == base) return &shim->vfs;
    }
    auto shim = std::make_unique<Shim>();
    shim->name = "qrx-path-" + std::to_string(shims.size() + 1);
    sqlite3_vfs& v = shim->vfs;
    v.iVersion = 2;
    // SQLite allocates this many bytes for the file object, which the base's xOpen fills in.
    v.szOsFile = base->szOsFile;
    v.mxPathname = base->mxPathname;
    v.zName = shim->name.c_str();
    v.pAppData = base;
    v.xOpen = Open;
    v.xDelete = Delete;
    v.xAccess = Access;
    v.xFullPathname = FullPathname;
    v.xDlOpen = DlOpen;
    v.xDlError = DlError;
    v.xDlSym = DlSym;
    v.xDlClose = DlClose;
    v.xRandomness = Randomness;
    v.xSleep = Sleep;
    v.xCurrentTime = CurrentTime;
    v.xGetLastError = LastError;
    v.xCurrentTimeInt64 = CurrentTimeInt64;
    // The 0 keeps the wrapper from becoming the default, which the next call would wrap again.
    if (sqlite3_vfs_register(&v, 0) != SQLITE_OK) return base;
    shims.push_back(std::move(shim));
    return &shims.back()->vfs;
}

}  // namespace zipdb
