#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

// For tests: a document of resources/sample-data by its path there ("aggregate/USGA0028.json").
// The folder comes from the sample data service's build settings.
inline std::string NRVSampleDocument(const std::string& name)
{
    std::ifstream file(std::string(NRV_SAMPLE_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}
