/*
 * Turns outside text into one file name by percent-escaping bytes, then joins it to a folder and
 * checks by path text alone that the result stays below it.
 */
#include "platform/base/SafeFileName.h"

namespace platform {

namespace {

    bool isAllowed(unsigned char c)
    {
        // '%' is absent, so a literal one becomes %25 and can't pass for an escape.
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
            || c == '-' || c == ':';
    }

    void appendEscaped(std::string& out, unsigned char c)
    {
        static const char* hex = "0123456789ABCDEF";
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
    }

} // namespace

std::string safeFileName(std::string_view name)
{
    if (name.empty())
        return "%00";
    std::string out;
    out.reserve(name.size());
    // Dots are normally kept, so these two names need every byte escaped: ".." becomes "%2E%2E".
    bool onlyDots = name == "." || name == "..";
    for (unsigned char c : name) {
        if (onlyDots || !isAllowed(c))
            appendEscaped(out, c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

bool isPathInside(const std::filesystem::path& folder, const std::filesystem::path& path)
{
    auto base = std::filesystem::absolute(folder).lexically_normal();
    auto full = std::filesystem::absolute(path).lexically_normal();
    auto relative = full.lexically_relative(base);
    if (relative.empty() || relative.is_absolute())
        return false;
    auto first = *relative.begin();
    // From /a/b, /a/bc is "../bc" and the folder itself is ".", so neither counts as inside.
    return first != ".." && first != ".";
}

std::optional<std::filesystem::path> safePathInFolder(const std::filesystem::path& folder, std::string_view name)
{
    auto path = folder / safeFileName(name);
    if (!isPathInside(folder, path))
        return std::nullopt;
    return path;
}

} // namespace platform
