/*
 * Runs a CUPS daemon that keeps its configuration, spool, logs and socket in one folder, and reads
 * back what was printed through it. Start must come first: it writes the configuration and a small
 * backend script, starts cupsd and waits for its socket. AddQueue then makes the queue and
 * MakeQueueTheDefault may follow. A job sent to the queue passes through the backend into the file
 * Printed, which WaitForJob waits for. The process id kept by Start lets the destructor stop the
 * daemon. Steps that can fail return a reason, or an empty text on success.
 */
#include "tests/lookup/print/PrivateCups.h"

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "tests/support/Process.h"

namespace printtest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string Read(const fs::path& path) {
    // A missing file reads as an empty string, so error texts can quote logs that the daemon may
    // not have written yet.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

// Looks in fixed system folders and not on the PATH, so a PATH changed by a test makes no
// difference.
std::optional<fs::path> Installed(std::string_view name) {
    for (const char* folder : {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin"}) {
        const fs::path path = fs::path(folder) / name;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return std::nullopt;
}

PrivateCups::~PrivateCups() {
    // Start sets the id to -1 once the daemon has ended. The test matters because kill takes 0 and
    // -1 as groups of processes, not as one process.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // The daemon gets about three seconds to end by itself. Each waitpid also reaps it, so no
    // zombie is left.
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(10ms);
    }
    // SIGKILL cannot be caught or ignored, so the waiting call below comes to an end.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

std::string PrivateCups::Start() {
    const auto cupsd = Installed("cupsd");
    if (!cupsd) return "cupsd is not installed (scripts/deps installs cups)";
    // The address of a Unix socket holds only about a hundred characters of path, so a long folder
    // name is reported here and not as a failure of the daemon.
    if (Socket().string().size() >= 100) return "the test folder's path is too long for a socket";
    for (const char* sub : {"spool/tmp", "cache", "state", "log", "ppd", "ssl", "bin/backend"}) {
        fs::create_directories(dir_ / sub);
    }
    // ServerBin points into the test folder, so the standard helper folders are linked into it.
    // The backend folder is a real one and holds only the script written below.
    for (const char* sub : {"filter", "daemon", "cgi-bin", "monitor", "notifier", "driver"}) {
        fs::create_directory_symlink(fs::path("/usr/lib/cups") / sub, dir_ / "bin" / sub);
    }
    // The queue's device: the job's file copied to the path after "qrxtest:", in full
    // or not at all. A backend the owner alone may run is run as that user.
    const fs::path backend = dir_ / "bin/backend/qrxtest";
    // CUPS runs a backend without arguments to list devices, which needs no output here. A sixth
    // argument names the job's file; without it the job comes on standard input. The copy is
    // renamed only when complete, so WaitForJob never sees half a report.
    Write(backend,
          "#!/bin/sh\n"
          "[ $# -eq 0 ] && exit 0\n"
          "out=${DEVICE_URI#qrxtest:}\n"
          "if [ $# -ge 6 ]; then cat \"$6\"; else cat; fi > \"$out.part\" && "
          "mv \"$out.part\" \"$out\"\n");
    fs::permissions(backend, fs::perms::owner_all);
    const group* systemGroup = getgrgid(getgid());
    const std::string d = dir_.string();
    Write(dir_ / "cups-files.conf",
          "ServerRoot " + d + "\nServerBin " + d + "/bin\nRequestRoot " + d + "/spool\n" +
              "TempDir " + d + "/spool/tmp\nCacheDir " + d + "/cache\nStateDir " + d +
              "/state\nErrorLog " + d + "/log/error_log\nAccessLog " + d +
              "/log/access_log\nPageLog " + d + "/log/page_log\nPrintcap " + d +
              "/printcap\nSystemGroup " + (systemGroup ? systemGroup->gr_name : "root") + "\n");
    // The daemon listens on its own socket only and announces no printers. With no authentication
    // asked for, lpadmin can add the queue without a password.
    Write(dir_ / "cupsd.conf", "Listen " + Socket().string() +
                                   "\nBrowsing No\nBrowseLocalProtocols none\n"
                                   "DefaultAuthType None\nWebInterface No\nLogLevel info\n"
                                   "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                   "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                   "  </Limit>\n</Policy>\n");
    pid_ = fork();
    if (pid_ == 0) {
        const std::string conf = d + "/cupsd.conf", files = d + "/cups-files.conf";
        freopen((d + "/log/cupsd.out").c_str(), "w", stdout);
        dup2(fileno(stdout), STDERR_FILENO);
        // The option -f keeps cupsd in the foreground, so the forked process stays the daemon and
        // its id remains the one to wait for and to signal.
        execl(cupsd->c_str(), "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
              static_cast<char*>(nullptr));
        // Reached only when execl fails. Unlike exit, it runs none of the exit handlers copied
        // from the test program.
        _exit(127);
    }
    for (int i = 0; i < 500; ++i) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The process has been reaped, so its id must not be signalled or waited for again by
            // the destructor.
            pid_ = -1;
            return "cupsd ended at its start: " + Read(dir_ / "log/cupsd.out") +
                   Read(dir_ / "log/error_log");
        }
        // The socket's file is the sign that the daemon is up. If it does not appear, the id is
        // kept and the destructor still stops the process.
        if (fs::exists(Socket())) return "";
        std::this_thread::sleep_for(10ms);
    }
    return "cupsd did not open its socket within 5 seconds: " + Read(dir_ / "log/error_log");
}

// The part of the device address before the colon selects the backend of that name, and the rest
// is the file it writes. After -p, -E enables the queue and lets it accept jobs. No server is
// named, so the ClientSettings must be in force before this call.
std::string PrivateCups::AddQueue() const {
    const auto lpadmin = Installed("lpadmin");
    if (!lpadmin) return "lpadmin is not installed (cups-client)";
    const auto added = testsupport::RunProcess(
        *lpadmin, {"-p", "qrxtest", "-E", "-v", "qrxtest:" + Printed().string()}, dir_);
    if (added.exitStatus == 0) return "";
    return "lpadmin exited with status " + std::to_string(added.exitStatus) + ": " + added.out +
           added.err;
}

// The queue must exist already. Nothing here takes the default back, so tests without a default
// destination have to come first.
std::string PrivateCups::MakeQueueTheDefault() const {
    const auto lpadmin = Installed("lpadmin");
    if (!lpadmin) return "lpadmin is not installed (cups-client)";
    const auto made = testsupport::RunProcess(*lpadmin, {"-d", "qrxtest"}, dir_);
    if (made.exitStatus == 0) return "";
    return "lpadmin exited with status " + std::to_string(made.exitStatus) + ": " + made.out +
           made.err;
}

// Each entry has the form NAME=value. The new home folder keeps the user's own lpoptions file,
// which can name a default printer, out of the test.
std::vector<std::string> ClientSettings(const PrivateCups& cups) {
    const std::string home = (cups.Dir() / "home").string();
    fs::create_directories(home);
    return {"CUPS_SERVER=" + cups.Socket().string(), "CUPS_SERVERROOT=" + cups.Dir().string(),
            "HOME=" + home};
}

std::optional<std::string> PrivateCups::WaitForJob() const {
    // Waits up to five seconds. A file left by an earlier job would be returned at once, so the
    // caller removes it before printing.
    for (int i = 0; i < 500 && !fs::exists(Printed()); ++i) std::this_thread::sleep_for(10ms);
    if (!fs::exists(Printed())) return std::nullopt;
    return Read(Printed());
}

std::string PrivateCups::ErrorLog() const { return Read(dir_ / "log/error_log"); }

}  // namespace printtest
