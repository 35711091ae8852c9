#pragma once

// For tests of the core library's services: a call must fail its assertion with exactly this text.

#include "platform/base/Exception.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

inline void expectAssertion(const std::function<void()>& call, const std::string& text)
{
    try {
        call();
        ADD_FAILURE() << "no assertion, expected: " << text;
    } catch (const platform::AssertionFailure& failure) {
        EXPECT_EQ(text, failure.reason());
    }
}
