#pragma once

#include "platform/base/Clock.h"

#include <compare>
#include <string>

namespace platform {

// A moment in time: seconds since 1970-01-01 00:00:00 UTC. The platform counts its own stored
// dates from 2001-01-01 (the reference date); the helpers convert between the two.
class Date {
public:
    constexpr Date() = default;
    constexpr explicit Date(TimeInterval secondsSince1970)
        : m_secondsSince1970(secondsSince1970)
    {
    }

    // The clock's current time.
    static Date now();
    static constexpr Date fromTimeIntervalSince1970(TimeInterval seconds) { return Date(seconds); }
    static constexpr Date fromTimeIntervalSinceReferenceDate(TimeInterval seconds)
    {
        return Date(seconds + kTimeIntervalSince1970ToReferenceDate);
    }
    static constexpr Date distantPast() { return fromTimeIntervalSinceReferenceDate(-63114076800.0); }
    static constexpr Date distantFuture() { return fromTimeIntervalSinceReferenceDate(63113904000.0); }

    constexpr TimeInterval timeIntervalSince1970() const { return m_secondsSince1970; }
    constexpr TimeInterval timeIntervalSinceReferenceDate() const
    {
        return m_secondsSince1970 - kTimeIntervalSince1970ToReferenceDate;
    }
    constexpr TimeInterval timeIntervalSinceDate(Date other) const
    {
        return m_secondsSince1970 - other.m_secondsSince1970;
    }
    // Seconds from now to this date (negative for a past date), on the system clock.
    TimeInterval timeIntervalSinceNow() const;
    constexpr Date dateByAddingTimeInterval(TimeInterval seconds) const { return Date(m_secondsSince1970 + seconds); }

    constexpr bool operator==(const Date&) const = default;
    constexpr auto operator<=>(const Date&) const = default;

private:
    TimeInterval m_secondsSince1970 { 0 };
};

// "2026-12-14 09:02:20 +0000", the platform's description of a date.
std::string formatDescription(const Date&);

} // namespace platform
