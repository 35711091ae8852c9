/*
 * Supplies random numbers from the operating system through one replaceable shared source. The
 * bounded draws and byte filling are built on nextUInt64, so a seeded replacement makes them
 * repeatable as well.
 */
#include "platform/intl/RandomSource.h"

#include "platform/base/Check.h"
#include "platform/intl/SeededRandomSource.h"
#include "platform/intl/SettableFact.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace platform {

namespace {

    // The operating system's generator; fit for identifiers that must not be guessed.
    class SystemRandomSource final : public RandomSource {
    public:
        uint64_t nextUInt64() override
        {
            uint64_t value = 0;
            auto* bytes = reinterpret_cast<uint8_t*>(&value);
            size_t filled = 0;
            // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the
            // loop goes on until all eight are filled; any other failure trips the check.
            while (filled < sizeof(value)) {
                ssize_t count = getrandom(bytes + filled, sizeof(value) - filled, 0);
                if (count < 0 && errno == EINTR)
                    continue;
                PLATFORM_CHECK(count > 0);
                filled += static_cast<size_t>(count);
            }
            return value;
        }
    };

    SettableFact<std::shared_ptr<RandomSource>>& sharedSource()
    {
        // Allocated and not deleted, so it stays usable while other static objects are destroyed.
        static auto* fact = new SettableFact<std::shared_ptr<RandomSource>>(
            [] { return std::shared_ptr<RandomSource>(std::make_shared<SystemRandomSource>()); });
        return *fact;
    }

    [[maybe_unused]] const bool s_isSharedSourceRegistered = (sharedSource(), true);

} // namespace

uint32_t RandomSource::uniform(uint32_t upperBound)
{
    // Bounds 0 and 1 return without a draw, so they don't advance a seeded sequence.
    if (upperBound < 2)
        return 0;
    // Draws below this limit fall evenly on every remainder.
    uint32_t limit = static_cast<uint32_t>(-upperBound) % upperBound;
    for (;;) {
        uint32_t draw = nextUInt32();
        // For a bound of 10 the limit is 2^32 mod 10 = 6: draws 0 to 5 are repeated, and the other
        // 4294967290 values hit each remainder 429496729 times.
        if (draw >= limit)
            return draw % upperBound;
    }
}

void RandomSource::fillBytes(void* buffer, size_t length)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (length) {
        uint64_t draw = nextUInt64();
        // The last draw may be used in part: 10 bytes take two draws, and 6 bytes of the second
        // are dropped.
        size_t count = std::min(length, sizeof(draw));
        std::memcpy(bytes, &draw, count);
        bytes += count;
        length -= count;
    }
}

std::shared_ptr<RandomSource> RandomSource::shared() { return sharedSource().get(); }

void RandomSource::setSharedForTesting(std::shared_ptr<RandomSource> source) { sharedSource().set(std::move(source)); }

void RandomSource::seedForTesting(uint64_t seed) { setSharedForTesting(std::make_shared<SeededRandomSource>(seed)); }

} // namespace platform
