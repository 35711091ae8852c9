/*
 * Checks URL parsing, reference resolution, percent escaping and the masking of secrets in logged
 * addresses. The tests are mostly tables of inputs and expected results, walked by loops that
 * print the failing input. They share no state, so their order does not matter. URL::create
 * answers with an optional, so the loops that read its parts assert it first: a failed parse ends
 * that test instead of dereferencing nothing.
 */
#include "platform/net/URL.h"

#include "platform/base/Format.h"
#include "platform/intl/PercentEncoding.h"
#include "platform/net/SecretMasking.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(URL, RefusesWhatThePlatformRefuses)
{
    // Characters that must arrive already escaped, broken percent escapes (one digit, or digits
    // that are not hexadecimal), raw bytes above ASCII, and ports that are not a number or exceed
    // 65535.
    const char* invalid[] = {
        "http://a/b c",
        "http://a/\"q\"",
        "http://a/<b>",
        "http://a/{b}",
        "http://a/b|c",
        "http://a/b\\c",
        "http://a/b^c",
        "http://a/b`c",
        "http://a/%zz",
        "http://a/%4",
        "http://a/\xc3\xa9",
        "http://a/b\tc",
        "http://a:port/",
        "http://a:99999/",
    };
    for (auto text : invalid)
        EXPECT_FALSE(URL::create(text)) << text;
    // The empty string counts as a valid relative address, brackets may stand raw in a query, and
    // a colon with no port after it is accepted.
    const char* valid[] = { "", "relative/path", "http://a/%41?x=[1]#frag", "mailto:x@y.z", "http://a:/p" };
    for (auto text : valid)
        EXPECT_TRUE(URL::create(text)) << text;
}

TEST(URL, SplitsAddressesIntoTheirParts)
{
    struct Case {
        const char* text;
        std::optional<std::string> scheme;
        std::optional<std::string> host;
        std::optional<int> port;
        std::string path;
        std::optional<std::string> query;
        std::string lastPathComponent;
        std::string pathExtension;
    };
    // The path comes back unescaped and without its trailing slash ("/a%20b/" gives "/a b"),
    // except that a lone "/" stays. The query keeps its escapes. An IPv6 host loses its brackets,
    // and a leading dot alone makes no extension.
    const Case cases[] = {
        { "http://tiles.example.com:8080/v1/series/config.xml.zip?key=1&x=%20#f", "http", "tiles.example.com", 8080,
            "/v1/series/config.xml.zip", "key=1&x=%20", "config.xml.zip", "zip" },
        { "https://user:pw@h/a%20b/", "https", "h", std::nullopt, "/a b", std::nullopt, "a b", "" },
        { "HTTP://H", "HTTP", "H", std::nullopt, "", std::nullopt, "", "" },
        { "http://h/", "http", "h", std::nullopt, "/", std::nullopt, "/", "" },
        { "http://[::1]:9/x.XML", "http", "::1", 9, "/x.XML", std::nullopt, "x.XML", "XML" },
        { "file:///tmp/.hidden", "file", "", std::nullopt, "/tmp/.hidden", std::nullopt, ".hidden", "" },
        { "dir/name.tar.gz?q", std::nullopt, std::nullopt, std::nullopt, "dir/name.tar.gz", "q", "name.tar.gz", "gz" },
    };
    for (auto& test : cases) {
        auto url = URL::create(test.text);
        ASSERT_TRUE(url) << test.text;
        // Parsing must not normalize: the original text comes back byte for byte, even where
        // path() unescapes.
        EXPECT_EQ(url->absoluteString(), test.text);
        EXPECT_EQ(url->scheme(), test.scheme) << test.text;
        EXPECT_EQ(url->host(), test.host) << test.text;
        EXPECT_EQ(url->port(), test.port) << test.text;
        EXPECT_EQ(url->path(), test.path) << test.text;
        EXPECT_EQ(url->query(), test.query) << test.text;
        EXPECT_EQ(url->lastPathComponent(), test.lastPathComponent) << test.text;
        EXPECT_EQ(url->pathExtension(), test.pathExtension) << test.text;
    }
    // The scheme is compared without regard to case, and https counts as HTTP.
    EXPECT_TRUE(URL::create("HTTPS://x")->isHTTP());
    EXPECT_FALSE(URL::create("ftp://x")->isHTTP());
    EXPECT_FALSE(URL::create("javascript:alert(1)")->isHTTP());
}

TEST(URL, ResolvesAgainstABase)
{
    // The base ends in a file-like segment with a query, so "g" replaces "d;p?q" whole while "?y"
    // replaces only the query.
    auto base = URL::create("http://a/b/c/d;p?q");
    ASSERT_TRUE(base);
    // The normal and abnormal examples of RFC 3986 section 5.4.
    const std::pair<const char*, const char*> cases[] = {
        { "g", "http://a/b/c/g" },
        { "./g", "http://a/b/c/g" },
        { "g/", "http://a/b/c/g/" },
        { "/g", "http://a/g" },
        { "//g", "http://g" },
        { "?y", "http://a/b/c/d;p?y" },
        { "g?y#s", "http://a/b/c/g?y#s" },
        { "", "http://a/b/c/d;p?q" },
        { ".", "http://a/b/c/" },
        { "..", "http://a/b/" },
        { "../..", "http://a/" },
        { "../../../g", "http://a/g" },
        { "/./g", "http://a/g" },
        { "g/../h", "http://a/b/c/h" },
        { "https://other/x", "https://other/x" },
    };
    for (auto& [reference, expected] : cases) {
        auto resolved = URL::create(reference, *base);
        ASSERT_TRUE(resolved) << reference;
        EXPECT_EQ(resolved->absoluteString(), expected) << reference;
    }
    // The trailing slash keeps "v3" in the result; without it the last segment would be replaced
    // by the reference.
    auto api = URL::create("http://127.0.0.1:8000/api/v3/");
    EXPECT_EQ(URL::create("location/12345?units=e", *api)->absoluteString(),
        "http://127.0.0.1:8000/api/v3/location/12345?units=e");
    // A base does not relax the syntax rules for the reference.
    EXPECT_FALSE(URL::create("bad path", *api));
}

TEST(URL, EscapingTable)
{
    // `component` is for a single value, so even reserved characters are escaped; `address` is for
    // a whole address, whose delimiters must survive. A bare "%" becomes "%25" in both.
    struct Case {
        const char* text;
        const char* component;
        const char* address;
    };
    // Pins which characters each escaping leaves alone.
    const Case cases[] = {
        { "azAZ09-._~", "azAZ09-._~", "azAZ09-._~" },
        { "!$&'()*+,;=", "%21%24%26%27%28%29%2A%2B%2C%3B%3D", "!$&'()*+,;=" },
        { ":/?#@", "%3A%2F%3F%23%40", ":/?#@" },
        { " \"%<>", "%20%22%25%3C%3E", "%20%22%25%3C%3E" },
        { "[]{}|\\^`", "%5B%5D%7B%7D%7C%5C%5E%60", "%5B%5D%7B%7D%7C%5C%5E%60" },
        { "\xc3\xa9\t", "%C3%A9%09", "%C3%A9%09" },
        { "http://h/a b?q=x y&z=%", "http%3A%2F%2Fh%2Fa%20b%3Fq%3Dx%20y%26z%3D%25", "http://h/a%20b?q=x%20y&z=%25" },
    };
    for (auto& test : cases) {
        EXPECT_EQ(percentEscapeURIComponent(test.text), test.component) << test.text;
        EXPECT_EQ(addingPercentEscapesToAddress(test.text), test.address) << test.text;
    }
    // "#" has to be escaped in a file path, or it would begin a fragment and cut the path short.
    auto file = URL::fileURLWithPath("/tmp/a b/c#d.xml");
    EXPECT_EQ(file.absoluteString(), "file:///tmp/a%20b/c%23d.xml");
    EXPECT_EQ(file.path(), "/tmp/a b/c#d.xml");
    EXPECT_TRUE(file.isFileURL());
}

TEST(SecretMasking, AddressesInLogsHideSecretValues)
{
    // Names match whole and in any case: "TOKEN" is masked, "monkey" and "tkey" are not. A value
    // ends at "&", "#" or a space, and an empty value stays empty.
    const std::pair<const char*, const char*> cases[] = {
        { "http://h/p?key=abc123&units=e", "http://h/p?key=***&units=e" },
        { "http://h/p?units=e&t=tok&TOKEN=x#f", "http://h/p?units=e&t=***&TOKEN=***#f" },
        { "http://h/p?developerKey=d&password=p&monkey=m", "http://h/p?developerKey=***&password=***&monkey=m" },
        { "GET http://h/?key=a done; then http://g/?token=b", "GET http://h/?key=*** done; then http://g/?token=***" },
        { "http://h/p?key=&tkey=1", "http://h/p?key=&tkey=1" },
        { "no address at all", "no address at all" },
    };
    for (auto& [text, masked] : cases)
        EXPECT_EQ(maskSecretsInAddress(text), masked) << text;
    // Masking happens only in the formatted text; the URL itself must keep its real values for the
    // request.
    auto url = URL::create("https://api.example.com/v3?apiKey=sample&key=sample");
    EXPECT_EQ(format("Fetching %@", *url), "Fetching https://api.example.com/v3?apiKey=***&key=***");
    EXPECT_EQ(url->absoluteString(), "https://api.example.com/v3?apiKey=sample&key=sample");
}
