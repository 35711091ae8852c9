#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// An address, parsed as strictly as the platform does: a blank, a quote, an angle bracket, a brace,
// a bar, a backslash, a caret, a backquote, a control character, a byte outside ASCII, a bad port or
// a bad percent escape make the text no address at all. Relative addresses are kept as written;
// resolving one against a base gives an absolute address.
class URL {
public:
    static std::optional<URL> create(std::string_view text);
    // `text` resolved against `base` (RFC 3986 reference resolution).
    static std::optional<URL> create(std::string_view text, const URL& base); // URLWithString:relativeToURL:
    // A "file://" address for a local path; its characters are escaped as needed.
    static URL fileURLWithPath(const std::filesystem::path&);

    // The address as text, exactly as it will be sent. Logs use `formatDescription`, which masks secrets.
    const std::string& absoluteString() const { return m_text; }

    // Parts as written (still percent-encoded), empty optional when the address has none.
    const std::optional<std::string>& scheme() const { return m_scheme; }
    const std::optional<std::string>& host() const { return m_host; }
    std::optional<int> port() const { return m_port; }
    const std::optional<std::string>& query() const { return m_query; }
    const std::optional<std::string>& fragment() const { return m_fragment; }
    const std::string& percentEncodedPath() const { return m_path; }

    // The decoded path without a trailing "/" (except for the root itself).
    std::string path() const;
    // The decoded last segment of the path: "/" for the root, "" for no path.
    std::string lastPathComponent() const;
    // What follows the last "." of the last path component; "" when there is none or it leads.
    std::string pathExtension() const;

    bool isFileURL() const;
    // "http" or "https", in any case: the only addresses the system loads from outside documents.
    bool isHTTP() const;
    bool isAbsolute() const { return m_scheme.has_value(); }

    bool operator==(const URL& other) const { return m_text == other.m_text; }

private:
    URL() = default;

    std::string m_text;
    std::optional<std::string> m_scheme;
    std::optional<std::string> m_authority;
    std::optional<std::string> m_host;
    std::optional<int> m_port;
    std::string m_path;
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
};

// The address with the values of secret query parameters shown as "***".
std::string formatDescription(const URL&);

// The platform's legacy escaping of a whole address: escapes what can never stand in an address
// (blanks, quotes, "%", "<>", "[]", "{}", "|", "\", "^", "`", controls and non-ASCII bytes) and
// keeps every character that has a meaning in one, so an address goes through it unchanged in
// structure. Values put into an address use `percentEscapeURIComponent` instead.
std::string addingPercentEscapesToAddress(std::string_view);

} // namespace platform
