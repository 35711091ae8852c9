/*
 * Checks the base layer: formatting, exceptions, the class registry, safe file names, singletons,
 * the log, SHA-256 digests and text replacing. Many of the tests are tables of inputs and expected
 * results walked by one loop, so a new case is usually a new row. The small classes at the top
 * serve the formatter and the registry tests. The singleton and log tests touch state shared by
 * the whole process, so they reset the registry or put back what they replaced.
 */
#include "platform/base/Exception.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/Object.h"
#include "platform/base/SHA256.h"
#include "platform/base/SafeFileName.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/base/TextReplacing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using platform::format;

class Animal : public platform::Object {
    PLATFORM_OBJECT(Animal, platform::Object)
public:
    std::string description() const override { return "an animal"; }
};

// Adds nothing of its own, so its description comes from Animal and its registered ancestry has a
// middle step to test.
class Dog : public Animal {
    PLATFORM_OBJECT(Dog, Animal)
};

class Needy : public platform::Object {
    PLATFORM_OBJECT(Needy, platform::Object)
public:
    // Declaring this constructor removes the default one, which the registry would need to make an
    // instance by name.
    explicit Needy(int) { }
};

struct Place {
    std::string key;
};
// Lets %@ print a plain struct that is not an Object. It stands in the same namespace as Place so
// that argument-dependent lookup finds it from within the formatter.
std::string formatDescription(const Place& place) { return "Place(" + place.key + ")"; }

TEST(Format, ConversionsAsTheSystemWritesThem)
{
    struct Case {
        std::string expected;
        std::string actual;
    };
    auto dog = std::make_shared<Dog>();
    std::shared_ptr<Dog> none;
    // Among the edge cases: a null object prints "(null)", a conversion without an argument stays
    // as written, %d cuts 3.9 to 3, %C writes 0xE9 as the UTF-8 bytes C3 A9, and %*d takes its
    // width, 3, from the arguments.
    const Case cases[] = {
        { "Class Foo must implement the selector bar:",
            format("Class %@ must implement the selector %@", "Foo", std::string("bar:")) },
        { "USGA0028:1", format("%@:%i", "USGA0028", 1) },
        { "-7 42 4294967295", format("%d %u %lu", -7, 42u, 4294967295ul) },
        { "3.500000 3.5 3.46", format("%f %.1f %.2f", 3.5, 3.5, 3.456) },
        { "07:05", format("%02d:%02d", 7, 5) },
        { "[  42] [42  ] [0042]", format("[%4d] [%-4d] [%04d]", 42, 42, 42) },
        { "100% done", format("%d%% done", 100) },
        { "ff FF", format("%x %X", 255, 255) },
        { "an animal / an animal / (null)", format("%@ / %@ / %@", dog, *dog, none) },
        { "1.5 42 1", format("%@ %@ %@", 1.5, 42, true) },
        { "Place(x)", format("%@", Place { "x" }) },
        { "b a", format("%2$@ %1$@", "a", "b") },
        { "abc", format("%.3s", "abcdef") },
        { "x=%@ y=%d", format("x=%@ y=%d") },
        { "A\xc3\xa9", format("%c%C", 'A', 0xE9) },
        { "3", format("%d", 3.9) },
        { "  5", format("%*d", 3, 5) },
        { "1e+20", format("%g", 1e20) },
        { "trailing %", format("trailing %") },
    };
    for (auto& c : cases)
        EXPECT_EQ(c.expected, c.actual);
}

TEST(Format, ShortestRealsReadBack)
{
    EXPECT_EQ("0.1", platform::formatRealShortest(0.1));
    EXPECT_EQ("100", platform::formatRealShortest(100.0));
    EXPECT_EQ("-2.25", platform::formatRealShortest(-2.25));
    // The sum is not the same double as 0.3, so the shortest text that reads back to it needs 17
    // significant digits.
    EXPECT_EQ("0.30000000000000004", platform::formatRealShortest(0.1 + 0.2));
}

TEST(Exception, CarriesExactNameAndReason)
{
    try {
        platform::Exception::raise(
            "Abstract Class Exception", "Class %@ must implement the selector %@", "KZService", "start");
        FAIL();
    } catch (const platform::Exception& e) {
        EXPECT_EQ("Abstract Class Exception", e.name());
        EXPECT_EQ("Class KZService must implement the selector start", e.reason());
    }

    int count = 0;
    try {
        // The reason quotes the condition as it is written in the source, so renaming the variable
        // changes the expected text below.
        PLATFORM_PARAMETER_ASSERT(count > 0);
        FAIL();
    } catch (const platform::AssertionFailure& e) {
        EXPECT_EQ("NSInternalInconsistencyException", e.name());
        EXPECT_EQ("Invalid parameter not satisfying: count > 0", e.reason());
    }
    EXPECT_THROW(PLATFORM_ASSERT(false, "Action name cannot be nil"), platform::AssertionFailure);
}

TEST(ClassRegistry, CreatesByNameAndKnowsAncestry)
{
    auto made = platform::ClassRegistry::shared().create("Dog");
    ASSERT_TRUE(made);
    EXPECT_EQ("Dog", made->className());
    EXPECT_TRUE(made->isKindOfClass("Animal"));
    EXPECT_TRUE(made->isKindOfClass("NSObject"));
    // Membership means the exact class, whereas the kind checks above also accept ancestors.
    EXPECT_FALSE(made->isMemberOfClass("Animal"));
    // The chain runs from the class itself up to the root, and platform::Object is registered
    // there as "NSObject".
    EXPECT_EQ((std::vector<std::string> { "Dog", "Animal", "NSObject" }),
        platform::ClassRegistry::shared().classChain("Dog"));
    EXPECT_EQ(nullptr, platform::ClassRegistry::shared().create("NoSuchClass"));
    // Known, but cannot be made without arguments.
    EXPECT_TRUE(platform::ClassRegistry::shared().isRegistered("Needy"));
    EXPECT_EQ(nullptr, platform::ClassRegistry::shared().create("Needy"));
}

TEST(SafeFileName, KeepsPlainNamesAndEncodesTheRest)
{
    // Dots are kept inside a name, but "." and ".." alone would mean folders, so they are encoded.
    // An empty name becomes "%00", and a percent sign becomes "%25" so that it cannot be taken for
    // an escape. Other bytes are encoded one by one, so é gives two escapes.
    const std::pair<std::string, std::string> cases[] = {
        { "USGA0028:1", "USGA0028:1" },
        { "../etc/passwd", "..%2Fetc%2Fpasswd" },
        { "..", "%2E%2E" },
        { ".", "%2E" },
        { "", "%00" },
        { "a b%c", "a%20b%25c" },
        { "Storm\xc3\xa9", "Storm%C3%A9" },
    };
    for (auto& [input, expected] : cases)
        EXPECT_EQ(expected, platform::safeFileName(input)) << input;

    auto folder = std::filesystem::temp_directory_path() / "cache";
    // The slashes are encoded, so the whole text becomes a single file name and the parent is the
    // folder itself.
    auto path = platform::safePathInFolder(folder, "../../x");
    ASSERT_TRUE(path);
    EXPECT_EQ(folder, path->parent_path());
    EXPECT_FALSE(platform::isPathInside(folder, folder / ".." / "x"));
    EXPECT_TRUE(platform::isPathInside(folder, folder / "sub" / "x"));
}

TEST(SingletonRegistry, ResetGivesAFreshInstance)
{
    struct Counter {
        int value { 0 };
    };
    auto make = [] { return std::make_shared<Counter>(); };
    auto first = platform::singletonMadeOnce<Counter>(make);
    first->value = 5;
    // The maker is passed again but must not run, as the instance already exists.
    EXPECT_EQ(first, platform::singletonMadeOnce<Counter>(make));
    platform::SingletonRegistry::shared().resetAllForTesting();
    // A value of 0 instead of 5 shows that the reset dropped the old instance, even though `first`
    // still holds it.
    EXPECT_EQ(0, platform::singletonMadeOnce<Counter>(make)->value);
}

// Threads that ask at once all wait for the one instance, made once in each generation.
TEST(SingletonRegistry, ThreadsAskingAtOnceShareOneInstance)
{
    struct Shared { };
    std::atomic<int> made { 0 };
    auto make = [&] {
        ++made;
        // Long enough for every other thread to ask while it is being made.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return std::make_shared<Shared>();
    };
    constexpr int kThreads = 16;
    for (int generation = 1; generation <= 2; ++generation) {
        std::atomic<int> ready { 0 };
        std::vector<std::shared_ptr<Shared>> seen(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            // The index is captured by value because the loop goes on changing it. Each thread
            // writes only its own slot, so the vector needs no lock.
            threads.emplace_back([&, i] {
                ++ready;
                // Holds every thread back until all 16 have started, so that they ask at nearly
                // the same moment.
                while (ready < kThreads)
                    std::this_thread::yield();
                seen[i] = platform::singletonMadeOnce<Shared>(make);
            });
        }
        for (auto& thread : threads)
            thread.join();
        // The count is not reset between rounds, so one making in each round gives 1 and then 2.
        EXPECT_EQ(generation, made.load());
        for (auto& instance : seen)
            EXPECT_EQ(seen.front(), instance);
        platform::SingletonRegistry::shared().resetAllForTesting();
    }
}

// A constructor that asks for its own instance would wait for itself for ever; it stops instead.
TEST(SingletonRegistryDeathTest, AMakerAskingForItsOwnInstanceStops)
{
    // This style runs the death test in a freshly started process, which suits a program where
    // other tests start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Selfish { };
    auto askItself = [] {
        std::function<std::shared_ptr<Selfish>()> make;
        // The maker refers to itself, so it asks for the same type while the outer call is still
        // making it.
        make = [&make] {
            platform::singletonMadeOnce<Selfish>(make);
            return std::make_shared<Selfish>();
        };
        platform::singletonMadeOnce<Selfish>(make);
    };
    // This is the beginning of the text that checkFailed writes to stderr before it aborts.
    EXPECT_DEATH(askItself(), "CHECK failed");
}

TEST(Log, CaptureCollectsLinesAndNests)
{
    platform::LogCapture outer;
    platform::logFormat("Registering Service: %@", "KZThrottleService");
    {
        // While it lives, the inner capture takes the lines, so the outer one never sees "inner
        // line".
        platform::LogCapture inner;
        platform::log("inner line");
        EXPECT_TRUE(inner.contains("inner"));
    }
    platform::log("after");
    EXPECT_EQ((std::vector<std::string> { "Registering Service: KZThrottleService", "after" }), outer.lines());
}

TEST(Log, AToldLineReachesThePersonAndTheLogBoundedAsALogLine)
{
    platform::LogCapture log;
    std::vector<std::string> told;
    // The sink refers to the local `told`, so the previous one must be put back before this test
    // ends.
    auto previous = platform::setTellSink([&](std::string_view line) { told.emplace_back(line); });
    platform::tell("the home refuses writes");
    platform::tell(std::string(100000, 'x'));
    platform::setTellSink(std::move(previous));
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], "the home refuses writes");
    EXPECT_LT(told[1].size(), 100000u);
    // The log holds the same shortened line that the sink received, not the full 100000
    // characters.
    EXPECT_EQ(log.lines(), told);
}

} // namespace

TEST(SHA256, KnownDigestsAcrossBlockBoundaries)
{
    // The third text has 56 bytes. With the padding byte and the 8-byte length that makes 65, one
    // more than a 64-byte block, so a second block is needed.
    const std::pair<std::string, const char*> cases[] = {
        { "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
        { std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" },
    };
    for (auto& [text, digest] : cases)
        EXPECT_EQ(platform::sha256Hex(text), digest) << text.size();
}

// Matches do not overlap: "aaaa" holds "aa" twice, and each becomes "a", which gives "aa". An
// empty target leaves the text unchanged.
TEST(TextReplacing, ReplacesEachOccurrenceOnceLeftToRight)
{
    struct Case {
        const char* text;
        const char* target;
        const char* replacement;
        const char* expected;
    } cases[] = {
        { "a\\wb\\w", "\\w", "w", "awbw" },
        { "", "x", "y", "" },
        { "abc", "", "y", "abc" },
        { "aaaa", "aa", "a", "aa" },
        // What a replacement brings in is not searched again.
        { "%%A%%B%%", "%%", "%%%%", "%%%%A%%%%B%%%%" },
        { "xyx", "x", "", "y" },
        { "no match", "z", "y", "no match" },
    };
    for (auto& test : cases)
        EXPECT_EQ(platform::stringByReplacingOccurrences(test.text, test.target, test.replacement), test.expected)
            << test.text;

    // Two million characters shrink to one million. An input of this size would make a method that
    // shifts the rest of the text at each match very slow.
    std::string many;
    for (int i = 0; i < 1000000; ++i)
        many += "\\w";
    EXPECT_EQ(platform::stringByReplacingOccurrences(many, "\\w", "w"), std::string(1000000, 'w'));
}

TEST(TextReplacing, TokensAreFilledInOnePass)
{
    // No value means that the name is unknown. The empty name is known here, which is why "%%%%"
    // becomes "E".
    auto valueOf = [](std::string_view name) -> std::optional<std::string> {
        if (name == "a")
            return std::string("A");
        if (name == "b")
            return std::string("%%a%%");
        if (name.empty())
            return std::string("E");
        return std::nullopt;
    };
    // In "%%zz%%a%%" the name zz is unknown, so its opening marks stay and the marks after it open
    // the token a, giving "%%zzA". In "%%%a%%" the first percent sign stays and the token starts
    // at the second.
    const std::pair<const char*, const char*> cases[] = {
        { "x=%%a%%&y=%%a%%", "x=A&y=A" },
        { "%%a%%%%a%%", "AA" },
        // An unknown name keeps its marks; a token may start inside them.
        { "%%zz%%a%%", "%%zzA" },
        { "%%%a%%", "%A" },
        { "%%a", "%%a" },
        { "%%%%", "E" },
        // What a value brings in is not searched again.
        { "%%b%%", "%%a%%" },
        { "", "" },
    };
    for (auto& [text, expected] : cases)
        EXPECT_EQ(platform::stringByReplacingTokens(text, valueOf), expected) << text;
}
