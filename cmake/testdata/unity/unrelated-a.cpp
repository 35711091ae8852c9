/*
 * Reads a default member value, 2, from a file-local type.
 */
namespace {

struct Fixture {
    int size { 2 };
};

} // namespace

int fixtureSize() { return Fixture {}.size; }
