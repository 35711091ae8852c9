#pragma once

#include <string>
#include <string_view>

namespace platform {

// Text put into an XML document by hand. An attribute value may be quoted with either quotation
// mark, so both are escaped; character data escapes "&", "<" and ">".
std::string escapeXMLAttributeValue(std::string_view);
std::string escapeXMLText(std::string_view);

} // namespace platform
