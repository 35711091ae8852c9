/*
 * Checks the page dots by setting values on a control, forcing a layout and reading back the views
 * it built, then covers two small helpers. A table of cases compares positions and picture names,
 * and a second test follows one control from two pages to none and on to a page that is out of
 * range. No window is needed, because the layout is asked for directly.
 */
#include "app/screens/weather/NRVPageControl.h"
#include "app/screens/weather/UIApplicationNRV.h"
#include "app/screens/weather/UIColorNRV.h"
#include "app/services/NRVMainBundle.h"
#include "platform/base/Exception.h"
#include "platform/graphics/Image.h"
#include "platform/intl/RandomSource.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ImageView.h"

#include <gtest/gtest.h>

namespace {

struct DotsCase {
    const char* what;
    int32_t pages;
    int32_t current;
    bool arrow;
    // Expected left edges, one for each dot, so the length is also the expected number of
    // subviews.
    std::vector<double> xs;
    std::vector<std::string> images;
};

std::vector<std::string> imageNames(const NRVPageControl& control)
{
    std::vector<std::string> names;
    // A dot without a picture is listed as "(none)", so the names stay in step with the dots and
    // the failure shows which one lacks it.
    for (const auto& dot : control.dots())
        names.push_back(dot->image() ? dot->image()->name() : "(none)");
    return names;
}

TEST(NRVPageControl, LaysOutItsDotsCentredWithTheGPSArrowFirst)
{
    // Dots are 16 wide in a row of 320: one page starts at 152, two at 144 and three at 136. With
    // -1 as the current page even the arrow shows its off picture, since it is on for page 0
    // alone.
    const DotsCase cases[] = {
        { "one page with the arrow", 1, 0, true, { 152 }, { "GPS Arrow On" } },
        { "three pages, the middle one on", 3, 1, false, { 136, 152, 168 },
            { "Pagination Dot Off", "Pagination Dot On", "Pagination Dot Off" } },
        { "no page current", 2, -1, false, { 144, 160 }, { "Pagination Dot Off", "Pagination Dot Off" } },
        { "no page current with the arrow", 2, -1, true, { 144, 160 }, { "GPS Arrow Off", "Pagination Dot Off" } },
        { "the arrow while another page is current", 2, 1, true, { 144, 160 },
            { "GPS Arrow Off", "Pagination Dot On" } },
    };
    for (const auto& c : cases) {
        platform::TestEnvironment env;
        NRVMainBundle::folder();
        auto shared = std::make_shared<NRVPageControl>(400);
        auto& control = *shared;
        EXPECT_EQ(control.frame(), (platform::Rect { 0, 400, 320, 18 }));
        // Setters in any order only ask for a layout.
        control.setCurrentPage(c.current);
        control.setGpsArrowEnabled(c.arrow);
        // The count comes last, so for a moment the current page can lie beyond it. That is
        // allowed because the range is checked at layout.
        control.setNumberOfPages(c.pages);
        EXPECT_TRUE(control.dots().empty()) << c.what;
        control.layoutIfNeeded();
        std::vector<double> xs;
        for (const auto& dot : control.dots()) {
            xs.push_back(dot->frame().x());
            EXPECT_EQ(dot->frame().size, (platform::Size { 16, 18 }));
        }
        EXPECT_EQ(xs, c.xs) << c.what;
        EXPECT_EQ(imageNames(control), c.images) << c.what;
        EXPECT_EQ(control.subviews().size(), c.xs.size()) << c.what;
    }
}

TEST(NRVPageControl, AListThatGoesAwayTakesItsDotsAndAPageOutOfRangeIsRefused)
{
    platform::TestEnvironment env;
    auto shared = std::make_shared<NRVPageControl>(0);
    auto& control = *shared;
    control.setNumberOfPages(2);
    control.setCurrentPage(1);
    control.layoutIfNeeded();
    ASSERT_EQ(control.subviews().size(), 2u);
    control.setNumberOfPages(0);
    control.layoutIfNeeded();
    // The layout itself resets the page, as the control had dots until then.
    EXPECT_EQ(control.currentPage(), -1);
    EXPECT_TRUE(control.subviews().empty());

    control.setNumberOfPages(2);
    // With two pages the last valid index is 1, so 2 is the first value refused. The setter
    // accepts it, and the exception comes from the layout.
    control.setCurrentPage(2);
    try {
        control.layoutIfNeeded();
        // Reached when nothing was thrown; without it the test would pass silently in that case.
        ADD_FAILURE() << "a current page past the last must be refused";
    } catch (const platform::Exception& exception) {
        EXPECT_EQ(exception.name(), "pagination dots error");
        EXPECT_EQ(exception.reason(), "current page out of range");
    }
}

TEST(NRVPageControl, SmallExtensions)
{
    platform::TestEnvironment env;
    EXPECT_EQ(UIApplicationNRV::applicationVersion(),
        "v" + UIApplicationNRV::bundleShortVersionString() + " (" + UIApplicationNRV::bundleVersion() + ")");
    EXPECT_FALSE(UIApplicationNRV::bundleShortVersionString().empty());

    platform::RandomSource::seedForTesting(3);
    auto first = UIColorNRV::randomColor();
    // Seeding again with the same number restarts the sequence, so the second colour must equal
    // the first.
    platform::RandomSource::seedForTesting(3);
    EXPECT_EQ(UIColorNRV::randomColor(), first);
    EXPECT_EQ(first.alpha(), 1);
    EXPECT_LT(first.red(), 1);
}

} // namespace
