#include <string>

// A raw string whose lines look like code and hold braces that do not pair up.
const char* kDocument = R"json({
int scale(long value) {
}}
namespace {
)json";

// Read after the raw string, at file scope.
int clamp(int value) { return value < 0 ? 0 : value; }
