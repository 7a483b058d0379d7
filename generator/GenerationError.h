#pragma once
// The generator's own failures; what() is the message the failure report shows.

#include <stdexcept>

namespace generator {

class GenerationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace generator
