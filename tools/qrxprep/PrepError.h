#pragma once
// Every failure of qrxprep: a bad source line, a character that cannot be encoded, a file
// that cannot be read or written. what() names the file and line where there is one.

#include <stdexcept>

namespace qrxprep {

class PrepError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace qrxprep
