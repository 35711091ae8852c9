/*
 * Returns a fixed text, its type named through the using directive.
 */
#include <string>

using namespace std;

string named() { return "named"; }
