#include <string>

namespace {

// A helper named as a library function that another file calls.
std::string read(int descriptor) { return std::to_string(descriptor); }

} // namespace

std::string readNothing() { return read(0); }
