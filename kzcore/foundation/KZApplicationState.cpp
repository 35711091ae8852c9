/*
 * Gives the same placeholder whatever token is asked for.
 */
#include "kzcore/foundation/KZApplicationState.h"

std::string KZApplicationState::valueForToken(const std::string&) { return kPlaceholderValue; }
