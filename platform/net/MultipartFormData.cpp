/*
 * Collects form parts in memory and joins them into one multipart body, each part behind a
 * boundary line and a closing boundary after the last. Adding a part only records it; a file is
 * read during `build`, so it must still be readable then. `applyTo` builds the whole body before
 * it touches the request, which is why a failed read leaves the request as it was.
 */
#include "platform/net/MultipartFormData.h"

#include "platform/base/Format.h"
#include "platform/net/HTTPRequest.h"

#include <fstream>
#include <random>
#include <sstream>

namespace platform {

namespace {

    // Quotes and line breaks would end the header value early; a name is data, not header syntax.
    std::string quotedHeaderValue(std::string_view text)
    {
        std::string result;
        for (char c : text) {
            if (c == '"')
                result += "%22";
            else if (c == '\r')
                result += "%0D";
            else if (c == '\n')
                result += "%0A";
            else
                result += c;
        }
        return result;
    }

} // namespace

MultipartFormData::MultipartFormData()
{
    std::random_device random;
    // Each number is padded to eight hex digits, so generated boundaries all have the same length.
    m_boundary = format("----NorvaneFormBoundary%08x%08x", random(), random());
}

MultipartFormData::MultipartFormData(std::string boundary)
    : m_boundary(std::move(boundary))
{
}

void MultipartFormData::addField(std::string name, std::string value)
{
    m_parts.push_back({ std::move(name), std::move(value), std::nullopt, {}, {} });
}

void MultipartFormData::addFile(std::string name, std::filesystem::path path, std::string contentType)
{
    // Taken before `path` is moved from below. Only the last component is sent: "/tmp/a.png" goes
    // out as "a.png".
    auto fileName = path.filename().string();
    m_parts.push_back({ std::move(name), {}, std::move(path), std::move(fileName), std::move(contentType) });
}

void MultipartFormData::addData(std::string name, std::string bytes, std::string fileName, std::string contentType)
{
    // `build` writes the file name only for a part with a file or a content type, so `contentType`
    // must not be empty here.
    m_parts.push_back({ std::move(name), std::move(bytes), std::nullopt, std::move(fileName), std::move(contentType) });
}

std::string MultipartFormData::contentType() const { return "multipart/form-data; boundary=" + m_boundary; }

std::optional<std::string> MultipartFormData::build(std::string* errorDescription) const
{
    std::string body;
    for (auto& part : m_parts) {
        // With boundary "B", a field a=1 becomes the lines "--B", the disposition header, an empty
        // line, "1", then "--B--".
        body += "--" + m_boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + quotedHeaderValue(part.name) + "\"";
        bool isFilePart = part.file || !part.contentType.empty();
        if (isFilePart)
            body += "; filename=\"" + quotedHeaderValue(part.fileName) + "\"\r\nContent-Type: " + part.contentType;
        body += "\r\n\r\n";
        if (part.file) {
            std::ifstream input(*part.file, std::ios::binary);
            std::stringstream bytes;
            bytes << input.rdbuf();
            // An empty file sets the fail bit on `bytes`, not on `input`, so it passes as an empty
            // part; a file that did not open is caught here.
            if (!input) {
                if (errorDescription)
                    *errorDescription
                        = format("Cannot read the file %s for the form field %s.", part.file->string(), part.name);
                return std::nullopt;
            }
            body += bytes.str();
        } else {
            body += part.value;
        }
        body += "\r\n";
    }
    body += "--" + m_boundary + "--\r\n";
    return body;
}

bool MultipartFormData::applyTo(HTTPRequest& request, std::string* errorDescription) const
{
    auto body = build(errorDescription);
    if (!body)
        return false;
    request.setBody(std::move(*body));
    request.setMethod("POST");
    // The header carries the boundary used in the body; without it the server could not split the
    // parts.
    request.headers().set("Content-Type", contentType());
    return true;
}

} // namespace platform
