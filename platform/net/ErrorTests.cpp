/*
 * Checks how an error describes itself: with its own text and address, with an empty address, and
 * with no description but an error beneath. The first error is reused as the underlying one of the
 * last case, so its expected text appears twice.
 */
#include "platform/net/Error.h"
#include "platform/net/TransportError.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Error, DescribesItselfFromItsUserInfoWithTheAddressMaskedAndTheErrorBeneath)
{
    auto timedOut = URLError::make(URLError::TimedOut, "The request timed out.", "http://127.0.0.1/a?apiKey=secret");
    EXPECT_EQ(timedOut.domain, "NSURLErrorDomain");
    EXPECT_EQ(timedOut.localizedDescription(), "The request timed out.");
    // The accessor returns the address with its key readable; only the formatted line below
    // replaces the value with ***.
    EXPECT_EQ(timedOut.failingURL(), "http://127.0.0.1/a?apiKey=secret");
    EXPECT_EQ(formatDescription(timedOut), "The request timed out. (NSURLErrorDomain -1001, http://127.0.0.1/a?apiKey=***)");

    // The transport's text stands even when the address is not known.
    EXPECT_EQ(formatDescription(URLError::make(URLError::Cancelled, "cancelled", "")),
        "cancelled (NSURLErrorDomain -999, )");

    // No description: the general sentence; an error beneath is told after this one.
    Error wrapped { "NRVNetworkServiceErrorDomain", 2, Value(), std::make_shared<Error>(timedOut) };
    // Value() carries no description, so the sentence is built from the domain and code 2.
    EXPECT_EQ(wrapped.localizedDescription(),
        "The operation couldn\u2019t be completed. (NRVNetworkServiceErrorDomain error 2.)");
    EXPECT_EQ(formatDescription(wrapped),
        "The operation couldn\u2019t be completed. (NRVNetworkServiceErrorDomain error 2.) "
        "(NRVNetworkServiceErrorDomain 2); underlying: The request timed out. (NSURLErrorDomain -1001, "
        "http://127.0.0.1/a?apiKey=***)");
}
