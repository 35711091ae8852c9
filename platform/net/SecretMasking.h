#pragma once

#include <string>
#include <string_view>

namespace platform {

// Whether a query parameter of this name carries a secret ("key", "t", "token", "developerKey",
// "password", and a few close relatives), compared without regard to case.
bool isSecretQueryParameterName(std::string_view name);

// The text with the value of every secret query parameter replaced by "***". It works on any text
// that holds addresses (a whole log line too), and leaves everything else as it was.
std::string maskSecretsInAddress(std::string_view text);

} // namespace platform
