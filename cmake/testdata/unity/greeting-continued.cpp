#include <map>
#include <string>

// The name stands on the declaration's second line.
static const std::map<std::string, int>
    kGreetings = { { "hello", 1 }, { "goodbye", 2 } };

int greetingCount() { return static_cast<int>(kGreetings.size()); }
