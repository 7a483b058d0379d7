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

}  // namespace print
