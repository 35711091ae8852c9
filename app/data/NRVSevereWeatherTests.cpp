/*
 * Checks NRVSevereWeather::formattedText() against a table of headlines and texts, with the area
 * name fixed, and checks that a message is logged just when the text is absent.
 */
#include "app/data/NRVSevereWeather.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(NRVSevereWeather, FormattedText)
{
    struct Case {
        std::optional<std::string> headline;
        std::optional<std::string> text;
        const char* expected;
    };
    // Each piece between "..." is trimmed and followed by two newlines, so "RIVER..." gives
    // "RIVER" and an empty piece, with four newlines after RIVER. "A....B" splits at the first
    // three dots and leaves ".B". "&&" is dropped, and "* " becomes a newline while "*C" stays.
    const Case cases[] = {
        { "Flood Warning", "FLOOD WARNING... * WHERE... RIVER",
            "Lake County\nFlood Warning\n\nFLOOD WARNING\n\n\nWHERE\n\nRIVER\n\n" },
        { "Flood Warning", " \tRIVER RISING\t ", "Lake County\nFlood Warning\n\nRIVER RISING\n\n" },
        { "Flood Warning", "RIVER...", "Lake County\nFlood Warning\n\nRIVER\n\n\n\n" },
        { "Flood Warning", "A....B", "Lake County\nFlood Warning\n\nA\n\n.B\n\n" },
        { "Flood Warning", "...", "Lake County\nFlood Warning\n\n\n\n\n\n" },
        { "Flood Warning", " LINE ONE\nLINE TWO ", "Lake County\nFlood Warning\n\nLINE ONE\nLINE TWO\n\n" },
        { "Flood Warning", "", "Lake County\nFlood Warning\n\n\n\n" },
        { "Flood && Warning", "A&&B *C * D", "Lake County\nFlood  Warning\n\nAB *C \nD\n\n" },
        { "Flood Warning", std::nullopt, "Lake County\nFlood Warning\n\n" },
    };
    for (auto& c : cases) {
        // Built anew for each row, so a row reads the log of its own environment.
        platform::TestEnvironment env;
        NRVSevereWeather alert;
        alert.setAreaName("Lake County");
        alert.setHeadline(c.headline);
        alert.setText(c.text);
        SCOPED_TRACE(c.text.value_or("(no text)"));
        EXPECT_EQ(alert.formattedText(), c.expected);
        EXPECT_EQ(env.log().contains("Could not divide up alert string"), !c.text);
    }
}

} // namespace
