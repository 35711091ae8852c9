#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Header fields in the order they were set; names compare without regard to case, and setting a
// name again replaces its value.
class HTTPHeaders {
public:
    using Field = std::pair<std::string, std::string>;

    HTTPHeaders() = default;
    HTTPHeaders(std::initializer_list<Field>);

    std::optional<std::string> value(std::string_view name) const;
    bool contains(std::string_view name) const { return value(name).has_value(); }
    void set(std::string_view name, std::string_view value);
    // Adds a field even when the name is there already (answers with repeated fields).
    void append(std::string_view name, std::string_view value);
    void remove(std::string_view name);

    size_t size() const { return m_fields.size(); }
    bool isEmpty() const { return m_fields.empty(); }
    std::vector<Field>::const_iterator begin() const { return m_fields.begin(); }
    std::vector<Field>::const_iterator end() const { return m_fields.end(); }

    bool operator==(const HTTPHeaders&) const = default;

private:
    std::vector<Field> m_fields;
};

} // namespace platform
