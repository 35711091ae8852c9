/*
 * Stores header fields as a plain list and fills it from the lines of an answer's head. Lookups
 * scan from the front, so with repeated names the first field wins, while removal drops them all.
 */
#include "platform/net/HTTPHeaders.h"

#include "platform/intl/UnicodeText.h"
#include "platform/net/HTTPHeaderReading.h"

namespace platform {

// Goes through set, so a name repeated in the list keeps its first position and takes its last
// value.
HTTPHeaders::HTTPHeaders(std::initializer_list<Field> fields)
{
    for (auto& [name, value] : fields)
        set(name, value);
}

std::optional<std::string> HTTPHeaders::value(std::string_view name) const
{
    for (auto& [fieldName, value] : m_fields) {
        if (equalsIgnoringCase(fieldName, name))
            return value;
    }
    return std::nullopt;
}

void HTTPHeaders::set(std::string_view name, std::string_view value)
{
    for (auto& field : m_fields) {
        if (equalsIgnoringCase(field.first, name)) {
            field.second = value;
            return;
        }
    }
    append(name, value);
}

void HTTPHeaders::append(std::string_view name, std::string_view value) { m_fields.emplace_back(name, value); }

void HTTPHeaders::remove(std::string_view name)
{
    std::erase_if(m_fields, [&](const Field& field) { return equalsIgnoringCase(field.first, name); });
}

void readResponseHeaderLine(HTTPHeaders& headers, std::string_view line)
{
    // Strips any run of trailing CR and LF, so lines with either ending, or none, read alike.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    // Each answer in a chain of redirects starts with its status line; only the last one counts.
    if (line.starts_with("HTTP/")) {
        headers = {};
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        auto value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        headers.append(line.substr(0, colon), value);
    }
}

} // namespace platform
