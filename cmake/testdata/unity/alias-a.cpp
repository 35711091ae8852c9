/*
 * Gives the steady clock's current tick count as decimal text.
 */
#include <chrono>
#include <string>

using Clock = std::chrono::steady_clock;
using std::string;

string started() { return std::to_string(Clock::now().time_since_epoch().count()); }
