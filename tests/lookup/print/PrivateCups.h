#pragma once
// A print queue of the tests' own: a private CUPS daemon (its own configuration, spool, logs
// and socket in a test folder; the machine's own CUPS is never used) with a raw queue whose
// backend writes each job, in full or not at all, to the file after "qrxtest:" in the queue's
// device. Tests add the queue with lpadmin and print with "|lp -d qrxtest", CUPS_SERVER set
// to Socket(). The server has no default destination until MakeQueueTheDefault.
//
// ClientSettings() keeps the user's and the machine's own choices (LPDEST, PRINTER,
// ~/.cups/lpoptions, /etc/cups/lpoptions) out of what lp and lpstat decide.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace printtest {

// The program in one of the usual folders of programs (also the sbin ones, which a test's
// PATH may lack).
std::optional<std::filesystem::path> Installed(std::string_view name);

// A CUPS daemon of the test's own, stopped with the object.
class PrivateCups;

// The environment of a client of `cups` and nothing else, as "NAME=value" settings; LPDEST
// and PRINTER must be unset besides (CUPS takes an empty one as a destination's name).
std::vector<std::string> ClientSettings(const PrivateCups& cups);

class PrivateCups {
public:
    explicit PrivateCups(const std::filesystem::path& dir) : dir_(dir) {}
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;
    std::filesystem::path Socket() const { return dir_ / "cups.sock"; }
    std::filesystem::path Dir() const { return dir_; }

    // Starts the daemon: the reason it could not start, or "" once its socket answers.
    std::string Start();
    // Adds the queue "qrxtest", whose jobs go to Printed(): "" when lpadmin took it,
    // otherwise what went wrong. Needs CUPS_SERVER set to Socket().
    std::string AddQueue() const;
    // Makes "qrxtest" the server's default destination: "" when lpadmin took it.
    std::string MakeQueueTheDefault() const;
    std::filesystem::path Printed() const { return dir_ / "printed.txt"; }
    // What the queue's device received, once a job has arrived (waiting up to 5 seconds);
    // nullopt when none did.
    std::optional<std::string> WaitForJob() const;
    // The daemon's error log, to explain a job that never arrived.
    std::string ErrorLog() const;

private:
    std::filesystem::path dir_;
    pid_t pid_ = -1;
};

}  // namespace printtest
