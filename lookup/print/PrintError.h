#pragma once
// A report that could not be printed: its destination failed (a printer command that cannot
// run, ends badly or hangs; a file that cannot be written) or the text to print could not
// be read. what() is the whole message for the message box and names the file or the
// destination.

#include <stdexcept>

namespace print {

class PrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The user stopped a report while it printed: the job is given up as after a failure, and
// there is nothing more to say.
class PrintStopped : public std::runtime_error {
public:
    PrintStopped() : std::runtime_error("printing stopped") {}
};

}  // namespace print
