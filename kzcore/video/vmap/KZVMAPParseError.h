#pragma once

#include "platform/values/Value.h"

#include <string>

// Why a VMAP request gave no document: code 0 when the download failed or the body is no VMAP
// document, else the code of the element error that ended the parse (1 for errors found while
// reading). The user information says which: {"parserError": "data failed to download"} or
// {"parserError": "data failed to parse"}.
struct KZVMAPParseError {
    static constexpr const char* kDomain = "KZVMAPParseError";
    static constexpr const char* kParserErrorKey = "parserError";
    static constexpr const char* kDataFailedToDownload = "data failed to download";
    static constexpr const char* kDataFailedToParse = "data failed to parse";

    std::string domain { kDomain };
    int code { 0 };
    platform::Value userInfo;
};

// "KZVMAPParseError <code> {parserError: ...}".
std::string formatDescription(const KZVMAPParseError&);
