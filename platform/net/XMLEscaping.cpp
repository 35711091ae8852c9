/*
 * Replaces the characters XML reserves with entities, using one worker for attribute values and
 * character data.
 */
#include "platform/net/XMLEscaping.h"

namespace platform {

namespace {

std::string escape(std::string_view text, bool isAttribute)
{
    std::string escaped;
    escaped.reserve(text.size());
    // One pass over the input, so the "&" of an inserted entity is not escaped again; text that is
    // already escaped is, though: "&lt;" becomes "&amp;lt;".
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += isAttribute ? "&quot;" : "\"";
            break;
        case '\'':
            escaped += isAttribute ? "&apos;" : "'";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

std::string escapeXMLAttributeValue(std::string_view text) { return escape(text, true); }

std::string escapeXMLText(std::string_view text) { return escape(text, false); }

} // namespace platform
