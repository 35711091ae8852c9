/*
 * Checks the lookup in isolation and then against the real libraries. The first test feeds
 * openLibrary names that exist and names that do not, and the second asks for all missing
 * functions before it touches any table.
 */
#include "platform/graphics/DrawingLibraries.h"

#include <gtest/gtest.h>

using platform::drawing::openLibrary;

TEST(DrawingLibraries, OpeningNamesWhatIsMissing)
{
    struct Case {
        const char* soname;
        std::vector<const char*> names;
        const char* error;
    };
    // The C library serves as the one that can be opened, since it is already loaded in the test
    // process. The last case puts a found name before a missing one, to show that a partial result
    // is discarded.
    const Case cases[] = {
        { "libc.so.6", { "strlen", "memcmp" }, nullptr },
        { "libnrv-no-such-library.so.1", { "strlen" },
            "the drawing library libnrv-no-such-library.so.1 could not be loaded" },
        { "libc.so.6", { "strlen", "nrv_no_such_function" },
            "the drawing library libc.so.6 has no function nrv_no_such_function" },
    };
    for (auto& test : cases) {
        auto opened = openLibrary(test.soname, test.names);
        if (!test.error) {
            EXPECT_FALSE(opened.error) << *opened.error;
            ASSERT_EQ(opened.functions.size(), test.names.size());
            EXPECT_NE(opened.functions[0], nullptr);
        } else {
            ASSERT_TRUE(opened.error) << test.soname;
            // A search backwards from position 0 can match only at the start, so this compares the
            // beginning and leaves room for the loader's own reason after it.
            EXPECT_EQ(opened.error->rfind(test.error, 0), 0u) << *opened.error;
            EXPECT_TRUE(opened.functions.empty());
        }
    }
}

// Every function the graphics code calls is found in the libraries the build compiled against.
TEST(DrawingLibraries, EveryTableLoads)
{
    // Looked up without the tables, which would stop the program before any expectation is checked.
    auto missing = platform::drawing::missingDrawingFunctions();
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(missing.empty()) << missing.front();
    EXPECT_NE(platform::drawing::cairoLibrary().cairo_create, nullptr);
    EXPECT_NE(platform::drawing::pangoLibrary().pango_layout_new, nullptr);
    EXPECT_NE(platform::drawing::pngLibrary().png_read_row, nullptr);
    EXPECT_NE(platform::drawing::jpegLibrary().jpeg_CreateDecompress, nullptr);
    EXPECT_NE(platform::drawing::deflateLibrary().libdeflate_zlib_compress, nullptr);
}
