/*
 * Checks the bytes of an address, then splits it from the outside in: fragment, query, scheme,
 * authority, path. Parts are stored still encoded, and decoding happens only in the path getters.
 * Resolving a relative address composes new text and sends it through `create` again, so a
 * resolved address meets the same checks as a typed one.
 */
#include "platform/net/URL.h"

#include "platform/intl/PercentEncoding.h"
#include "platform/intl/UnicodeText.h"
#include "platform/net/SecretMasking.h"

#include <cctype>
#include <charconv>

namespace platform {

namespace {

    bool isForbiddenByte(unsigned char c)
    {
        // Covers the blank and controls below it, and DEL and non-ASCII bytes above. "[" and "]"
        // are not refused, so a host such as "[::1]" can be parsed.
        if (c <= 0x20 || c >= 0x7f)
            return true;
        switch (c) {
        case '"':
        case '<':
        case '>':
        case '{':
        case '}':
        case '|':
        case '\\':
        case '^':
        case '`':
            return true;
        default:
            return false;
        }
    }

    bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    bool hasOnlyAllowedBytes(std::string_view text)
    {
        for (size_t i = 0; i < text.size(); ++i) {
            auto c = static_cast<unsigned char>(text[i]);
            if (isForbiddenByte(c))
                return false;
            // Both digits must lie inside the text: in "a%4" the "%" is at 1, and 1 + 2 reaches
            // the size 3, so it is refused.
            if (c == '%' && (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])))
                return false;
        }
        return true;
    }

    bool isSchemeText(std::string_view text)
    {
        if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])))
            return false;
        for (char c : text) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
                return false;
        }
        return true;
    }

    // RFC 3986 section 5.2.4.
    std::string removeDotSegments(std::string_view input)
    {
        // Each round shortens `in`, so the loop ends. For "/a/b/../c", "/a" and "/b" move to
        // `output`, "/../c" becomes "/c" and cuts "/b" off again, and the result is "/a/c".
        std::string output;
        std::string in(input);
        while (!in.empty()) {
            if (in.starts_with("../"))
                in.erase(0, 3);
            else if (in.starts_with("./"))
                in.erase(0, 2);
            else if (in.starts_with("/./"))
                in.erase(0, 2);
            else if (in == "/.")
                in = "/";
            else if (in.starts_with("/../") || in == "/..") {
                in = in.size() == 3 ? "/" : in.substr(3);
                // With nothing left to cut, ".." stays at the root: "/../a" gives "/a".
                auto cut = output.rfind('/');
                output.erase(cut == std::string::npos ? 0 : cut);
            } else if (in == "." || in == "..")
                in.clear();
            else {
                auto next = in.find('/', in[0] == '/' ? 1 : 0);
                if (next == std::string::npos)
                    next = in.size();
                output += in.substr(0, next);
                in.erase(0, next);
            }
        }
        return output;
    }

    std::string decoded(std::string_view text)
    {
        // Text that cannot be decoded is returned as written, so callers get a string in either
        // case.
        auto plain = removePercentEncoding(text);
        return plain ? *plain : std::string(text);
    }

} // namespace

std::optional<URL> URL::create(std::string_view text)
{
    if (!hasOnlyAllowedBytes(text))
        return std::nullopt;
    URL url;
    url.m_text = text;
    std::string_view rest = text;

    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        url.m_fragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
    }
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        url.m_query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    if (auto colon = rest.find(':'); colon != std::string_view::npos) {
        auto candidate = rest.substr(0, colon);
        // A colon after a slash, as in "a/b:c", belongs to a relative path, so the text is kept
        // without a scheme.
        if (isSchemeText(candidate)) {
            url.m_scheme = candidate;
            rest = rest.substr(colon + 1);
        } else if (candidate.find('/') == std::string_view::npos) {
            // "1abc:x" is neither a scheme nor a relative path the platform accepts.
            return std::nullopt;
        }
    }
    if (rest.starts_with("//")) {
        rest = rest.substr(2);
        auto end = rest.find('/');
        auto authority = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        url.m_authority = authority;
        auto hostPart = authority;
        // User information stays in `m_authority`, which resolving copies, but is not part of the
        // host.
        if (auto at = hostPart.rfind('@'); at != std::string_view::npos)
            hostPart = hostPart.substr(at + 1);
        auto portColon = hostPart.rfind(':');
        // A "]" after the last colon means the colon is inside an IPv6 literal: "[::1]" has no
        // port, "[::1]:80" has port 80.
        if (portColon != std::string_view::npos && hostPart.find(']', portColon) == std::string_view::npos) {
            auto portText = hostPart.substr(portColon + 1);
            hostPart = hostPart.substr(0, portColon);
            if (!portText.empty()) {
                int port = 0;
                auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
                if (error != std::errc() || end != portText.data() + portText.size() || port < 0 || port > 65535)
                    return std::nullopt;
                url.m_port = port;
            }
        }
        if (hostPart.starts_with('[') && hostPart.ends_with(']'))
            hostPart = hostPart.substr(1, hostPart.size() - 2);
        url.m_host = hostPart;
    }
    url.m_path = rest;
    return url;
}

std::optional<URL> URL::create(std::string_view text, const URL& base)
{
    auto reference = create(text);
    if (!reference)
        return std::nullopt;
    // With a base that has no scheme there is nothing to resolve against, so the result may still
    // be relative.
    if (reference->m_scheme || !base.m_scheme)
        return reference;

    // RFC 3986 section 5.2.2, for a reference without a scheme.
    std::string authority;
    std::string path;
    std::optional<std::string> query = reference->m_query;
    if (reference->m_authority) {
        authority = *reference->m_authority;
        path = removeDotSegments(reference->m_path);
    } else {
        authority = base.m_authority.value_or("");
        if (reference->m_path.empty()) {
            path = base.m_path;
            if (!query)
                query = base.m_query;
        } else if (reference->m_path.starts_with('/')) {
            path = removeDotSegments(reference->m_path);
        } else {
            std::string merged;
            if (base.m_authority && base.m_path.empty())
                merged = "/" + reference->m_path;
            else {
                // The base's last segment is replaced: "../c" against "/a/b" merges to "/a/../c"
                // and ends as "/c".
                auto slash = base.m_path.rfind('/');
                merged = (slash == std::string::npos ? std::string() : base.m_path.substr(0, slash + 1))
                    + reference->m_path;
            }
            path = removeDotSegments(merged);
        }
    }
    std::string resolved = *base.m_scheme + ":";
    if (reference->m_authority || base.m_authority)
        resolved += "//" + authority;
    resolved += path;
    if (query)
        resolved += "?" + *query;
    // The base's fragment is never inherited.
    if (reference->m_fragment)
        resolved += "#" + *reference->m_fragment;
    return create(resolved);
}

URL URL::fileURLWithPath(const std::filesystem::path& path)
{
    auto absolute = std::filesystem::absolute(path).lexically_normal().string();
    // "%", "?" and "#" are not in the kept set, so a file name holding them is not read as an
    // escape, a query or a fragment.
    auto url = create("file://" + percentEscape(absolute, "/!$&'()*+,;=:@"));
    return *url;
}

std::string URL::path() const
{
    auto plain = decoded(m_path);
    // The size check keeps the root "/" intact. One slash at most is removed.
    if (plain.size() > 1 && plain.back() == '/')
        plain.pop_back();
    return plain;
}

std::string URL::lastPathComponent() const
{
    auto plain = path();
    if (plain.empty() || plain == "/")
        return plain;
    auto slash = plain.rfind('/');
    return slash == std::string::npos ? plain : plain.substr(slash + 1);
}

std::string URL::pathExtension() const
{
    auto last = lastPathComponent();
    auto dot = last.rfind('.');
    // A leading dot marks no extension: ".profile" gives "", while "a.tar.gz" gives "gz".
    if (dot == std::string::npos || dot == 0 || last == "/")
        return {};
    return last.substr(dot + 1);
}

bool URL::isFileURL() const { return m_scheme && equalsIgnoringCase(*m_scheme, "file"); }

bool URL::isHTTP() const
{
    return m_scheme && (equalsIgnoringCase(*m_scheme, "http") || equalsIgnoringCase(*m_scheme, "https"));
}

std::string formatDescription(const URL& url) { return maskSecretsInAddress(url.absoluteString()); }

// "%" is not kept, so escaping twice changes the address: "%20" becomes "%2520".
std::string addingPercentEscapesToAddress(std::string_view text) { return percentEscape(text, "!#$&'()*+,-./:;=?@_~"); }

} // namespace platform
