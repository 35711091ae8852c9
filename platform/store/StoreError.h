#pragma once

#include <string>
#include <utility>

namespace platform {

// Why the object-graph store refused or failed an operation.
struct StoreError {
    enum Code {
        InvalidModel = 1,
        StoreOpenFailed = 2,
        IncompatibleStore = 3,
        NoStore = 4,
        FetchFailed = 5,
        SaveFailed = 6,
        UnknownEntity = 7,
    };
    int code { 0 };
    std::string description;
};

// Fills in the caller's error when it asked for one and answers false, so a refusal is one statement.
inline bool storeFailure(StoreError* error, int code, std::string description)
{
    if (error)
        *error = { code, std::move(description) };
    return false;
}

} // namespace platform
