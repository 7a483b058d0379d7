#pragma once
// The one error type of the maintenance utility: what() is the message of the console's
// failure report ("File not found", "Illegal function call", ...).

#include <stdexcept>

namespace maintenance {

class UtilityError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace maintenance
