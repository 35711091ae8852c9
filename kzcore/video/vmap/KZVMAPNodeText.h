#pragma once

#include "platform/net/URL.h"

#include <optional>
#include <string>
#include <string_view>

// The text of the element being read: emptied at a start tag, text runs appended, a CDATA section
// replacing what came before it. End tags read it as an address (trimmed, http and https only) or
// as a text (as it stands).
class KZVMAPNodeText {
public:
    void clear() { m_text.clear(); }
    void append(std::string_view);
    void replace(std::string_view);

    const std::string& text() const { return m_text; }
    std::optional<platform::URL> address() const;

private:
    std::string m_text;
};
