#pragma once

#include <string>

// Answers the values that a tokenized template is rendered with. Asked once per token occurrence,
// in template order, on the thread that renders.
class KZTokenDatasource {
public:
    virtual ~KZTokenDatasource() = default;
    // The token's name as the template spelled it, trimmed and upper-cased.
    virtual std::string valueForToken(const std::string& token) = 0;
};
