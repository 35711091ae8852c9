#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class HTTPRequest;

// A "multipart/form-data" body: text fields and file parts, in the order they were added.
class MultipartFormData {
public:
    MultipartFormData();
    // A fixed boundary, for tests that compare whole bodies.
    explicit MultipartFormData(std::string boundary);

    void addField(std::string name, std::string value);
    void addFile(std::string name, std::filesystem::path, std::string contentType = "application/octet-stream");
    void addData(std::string name, std::string bytes, std::string fileName, std::string contentType);

    const std::string& boundary() const { return m_boundary; }
    std::string contentType() const;

    // The whole body; nothing when a file part cannot be read (`errorDescription` says which).
    std::optional<std::string> build(std::string* errorDescription = nullptr) const;
    // Sets the body, its content type and the method POST; false (request untouched) when a file
    // cannot be read.
    bool applyTo(HTTPRequest&, std::string* errorDescription = nullptr) const;

private:
    struct Part {
        std::string name;
        std::string value;
        std::optional<std::filesystem::path> file;
        std::string fileName;
        std::string contentType;
    };

    std::string m_boundary;
    std::vector<Part> m_parts;
};

} // namespace platform
