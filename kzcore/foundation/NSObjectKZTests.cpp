/*
 * Checks class names, identifiers attached to objects and the exception for a missing method,
 * using KZApplicationState as a sample object throughout.
 */
#include "kzcore/foundation/KZApplicationState.h"
#include "kzcore/foundation/NSExceptionKZ.h"
#include "kzcore/foundation/NSObjectKZ.h"

#include "platform/base/Exception.h"

#include <gtest/gtest.h>

namespace {

TEST(NSObjectKZTest, ClassNamesAndTestAutomationIdentifiers)
{
    auto state = std::make_shared<KZApplicationState>();
    EXPECT_EQ(NSObjectKZ::className(*state), "KZApplicationState");
    EXPECT_EQ(NSObjectKZ::className<KZApplicationState>(), "KZApplicationState");

    EXPECT_EQ(NSObjectKZ::testAutomationID(*state), std::nullopt);
    NSObjectKZ::setTestAutomationID(*state, "forecast-cell");
    // A second identifier replaces the first.
    NSObjectKZ::setTestAutomationID(*state, "hourly-cell");
    EXPECT_EQ(NSObjectKZ::testAutomationID(*state), "hourly-cell");

    // The identifier goes with its object; a new object never inherits it.
    const void* address = state.get();
    // This drops the last shared owner, so the object is destroyed while the table may still hold
    // its entry.
    state.reset();
    auto next = std::make_shared<KZApplicationState>();
    bool reusesAddress = next.get() == address;
    // The allocator may or may not hand out the same address; the check on the identifier matters
    // only when it does.
    EXPECT_TRUE(!reusesAddress || !NSObjectKZ::testAutomationID(*next).has_value());

    try {
        NSExceptionKZ::raiseAbstractClassMissingMethod(*next, "refresh");
        // Reached only if the call returned without raising.
        ADD_FAILURE();
    } catch (const platform::Exception& exception) {
        EXPECT_EQ(exception.name(), "Abstract Class Exception");
        EXPECT_EQ(exception.reason(), "Class KZApplicationState must implement the selector refresh");
    }
}

} // namespace
