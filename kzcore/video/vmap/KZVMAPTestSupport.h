#pragma once

// Helpers of the VMAP reader's tests: a parse from bytes with its one callback recorded, and the
// sample documents of the test data.

#include "kzcore/video/vmap/KZVMAPElement.h"
#include "kzcore/video/vmap/KZVMAPParser.h"

#include <filesystem>
#include <fstream>
#include <sstream>

struct VMAPParse {
    std::shared_ptr<KZVMAPParser> parser;
    std::shared_ptr<KZVMAPElement> document;
    std::optional<KZVMAPParseError> error;
    int callbacks { 0 };
};

inline VMAPParse parseVMAP(std::string bytes)
{
    VMAPParse result;
    result.parser = std::make_shared<KZVMAPParser>();
    result.parser->parseDataWithCallbackParseError(
        std::move(bytes),
        [&](const std::shared_ptr<KZVMAPElement>& document) {
            result.document = document;
            ++result.callbacks;
        },
        [&](const KZVMAPParseError& error) {
            result.error = error;
            ++result.callbacks;
        });
    return result;
}

inline std::string vmapSample(const std::string& name)
{
    std::ifstream file(std::filesystem::path(NRV_TESTDATA_DIR) / "vmap" / name, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// A VMAP document around `body`, with the vmap prefix as the ad server writes it.
inline std::string vmapDocument(const std::string& body)
{
    return "<vmap:VMAP xmlns:vmap=\"http://www.iab.net/videosuite/vmap\" version=\"1.0\">" + body + "</vmap:VMAP>";
}

inline std::vector<std::string> addressTexts(const std::vector<platform::URL>& urls)
{
    std::vector<std::string> texts;
    for (auto& url : urls)
        texts.push_back(url.absoluteString());
    return texts;
}

inline std::string parserErrorOf(const VMAPParse& parse)
{
    if (!parse.error)
        return {};
    return parse.error->userInfo.optionalString(KZVMAPParseError::kParserErrorKey).value_or("");
}
