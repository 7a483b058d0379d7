// Preloaded into a program under test (LD_PRELOAD): plays another user of a shared folder
// at each rename the program makes. QRX_SWAP=before puts a symbolic link to QRX_SWAP_TO in
// place of the rename's target just before it; QRX_SWAP=after moves the renamed file aside
// (to the target's name with ".moved") just after it and puts the link in its place. What
// the program then does by path lands on QRX_SWAP_TO, with no timing involved.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int rename(const char* from, const char* to) {
    static const auto real =
        reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
    const char* mode = std::getenv("QRX_SWAP");
    const char* victim = std::getenv("QRX_SWAP_TO");
    if (!mode || !victim) return real(from, to);
    if (std::strcmp(mode, "before") == 0) {
        unlink(to);
        if (symlink(victim, to) != 0) return -1;
        return real(from, to);
    }
    const int rc = real(from, to);
    if (rc == 0) {
        const std::string moved = std::string(to) + ".moved";
        if (real(to, moved.c_str()) != 0 || symlink(victim, to) != 0) std::abort();
    }
    return rc;
}
