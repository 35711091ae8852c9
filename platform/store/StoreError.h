#pragma once

#include <string>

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

} // namespace platform
