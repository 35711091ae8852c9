#include "platform/intl/DateFormatter.h"
#include "platform/intl/NumberFormatter.h"
#include "platform/intl/RegularExpression.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// One formatter and one expression shared by real threads, as service refreshes on worker queues
// share them with the main thread.
TEST(FormatterThreads, SharedFormattersGiveRightAnswersFromManyThreads)
{
    auto dateFormatter = DateFormatter::fixedFormat("yyyy-MM-dd HH:mm:ss", TimeZone::gmt());
    auto numberFormatter = NumberFormatter::fixedFormat("#0.##");
    auto expression = RegularExpression::create("(\\d+)-(\\d+)");
    ASSERT_TRUE(expression);
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                Date date(1768478400.0 + 86400.0 * (t * 200 + i));
                auto text = dateFormatter.stringFromDate(date);
                if (dateFormatter.dateFromString(text) != date)
                    ++wrong;
                if (numberFormatter.stringFromNumber(i + 0.25) != std::to_string(i) + ".25")
                    ++wrong;
                auto subject = std::to_string(t) + "-" + std::to_string(i);
                auto match = expression->firstMatchInString(subject);
                if (!match || match->substring(subject, 2) != std::to_string(i))
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Formatters made apart with the same settings, each on its own thread, as rows formatted on the main
// thread while a refresh formats the same way on a worker: they share ICU's formatter underneath.
TEST(FormatterThreads, SeparateFormattersWithTheSameSettingsOnManyThreads)
{
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                auto formatter = DateFormatter::fixedFormat("yyyy-MM-dd HH:mm:ss", TimeZone::gmt());
                Date date(1768478400.0 + 3600.0 * (t * 100 + i));
                if (formatter.dateFromString(formatter.stringFromDate(date)) != date)
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
