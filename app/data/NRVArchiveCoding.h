#pragma once

#include "app/data/NRVArchiveField.h"

// Placeholder until the keyed archiver lands: the field kinds compile and write nothing.
template <typename T> struct NRVArchiveCoding {
    template <typename Coder> static void encode(Coder&, const char*, const T&) { }
    template <typename Coder> static T decode(const Coder&, const char*) { return T {}; }
};
