/*
 * Builds an application folder on disk, registers it as the main bundle and writes small layout
 * files into it, so that loaders run against known content. A test constructs the fixture first,
 * then writes layouts whose tags tell which file was loaded, and checks failures by exception name
 * and reason.
 */
#pragma once

#include "platform/base/Exception.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ViewController.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>

// A main bundle folder for the layout-loading tests, with or without the library's bundle inside.
struct KZNibTestBundles {
    platform::TestEnvironment env;
    // Members are initialised in declaration order, so `env` has to come first: both paths are
    // built from its sandbox.
    std::filesystem::path main = env.sandbox() / "Main.app";
    std::filesystem::path library = main / "KZCore.bundle";

    explicit KZNibTestBundles(bool withLibrary = true)
    {
        std::filesystem::create_directories(main);
        if (withLibrary)
            std::filesystem::create_directories(library);
        platform::ViewController::setMainBundleFolder(main);
    }

    static void writeView(const std::filesystem::path& folder, const std::string& name, int tag)
    {
        // The name serves as both file name and class, and enters the JSON unescaped. The folder
        // must already exist, because a stream that fails to open writes nothing and reports
        // nothing.
        std::ofstream(folder / (name + ".layout.json")) << R"({ "objects": [ { "id": "v", "class": ")" << name
                                                        << R"(", "properties": { "frame": [0, 0, 100, 80], "tag": )"
                                                        << tag << R"( } }, { "id": "other", "class": "View" } ] })";
    }

    static void writeScreen(const std::filesystem::path& folder, const std::string& name, int tag)
    {
        // Here the name is only the file name; the table becomes the screen's view through the
        // "view" outlet of the File's Owner.
        std::ofstream(folder / (name + ".layout.json"))
            << R"({ "objects": [ { "id": "t", "class": "TableView", "properties": { "frame": [0, 0, 320, 460], "tag": )"
            << tag << R"( } } ], "outlets": [ { "source": "File's Owner", "name": "view", "destination": "t" } ] })";
    }

    static void expectRaise(const std::function<void()>& action, const std::string& name, const std::string& reason)
    {
        try {
            action();
            ADD_FAILURE() << "nothing raised";
        } catch (const platform::Exception& exception) {
            EXPECT_EQ(exception.name(), name);
            EXPECT_EQ(exception.reason(), reason);
        }
    }
};
