// A helper whose declaration starts with an attribute.
namespace {

[[maybe_unused]] constexpr int scale(long value)
{
    return static_cast<int>(value) * 2;
}

} // namespace

int scaledTwice() { return scale(21L); }
