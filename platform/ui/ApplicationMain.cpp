/*
 * Reads two options from the command line, makes the calling thread the main one, queues the
 * launch and then blocks in the main loop. The device token is set before the launch is queued, so
 * a delegate that registers for push while launching already finds it. When the loop stops, the
 * application is terminated and the exit code is 0.
 */
#include "platform/ui/ApplicationMain.h"

#include "platform/base/Exception.h"
#include "platform/base/HexDigit.h"
#include "platform/base/Log.h"
#include "platform/graphics/MainBundleImageProvider.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/SystemScheduler.h"
#include "platform/ui/Application.h"

#include <optional>
#include <string_view>
#include <vector>

namespace platform {

namespace {

    std::optional<std::vector<uint8_t>> parseHexToken(std::string_view text)
    {
        // Two digits make one byte, so empty or odd-length text is refused here, which also keeps
        // text[i + 1] in range below.
        if (text.empty() || text.size() % 2)
            return std::nullopt;
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < text.size(); i += 2) {
            int high = hexDigitValue(text[i]);
            int low = hexDigitValue(text[i + 1]);
            if (high < 0 || low < 0)
                return std::nullopt;
            // For "ab" the digits are 10 and 11, giving 10 * 16 + 11 = 171.
            bytes.push_back(static_cast<uint8_t>(high * 16 + low));
        }
        return bytes;
    }

} // namespace

int applicationMain(int argc, char** argv, const std::string& principalClassName, const std::string& delegateClassName)
{
    if (!principalClassName.empty())
        Exception::raise(NSInvalidArgumentException, "Unknown application class %@", principalClassName);

    std::optional<std::vector<uint8_t>> token;
    Value launchOptions;
    // The bound leaves a value after each option: with argc 3 only argv[1] is tested, and an
    // option in last place is ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--device-token") {
            // A repeated option replaces the earlier one, so a malformed second token also drops a
            // good first one.
            token = parseHexToken(argv[++i]);
            if (!token)
                log("The device token must be an even number of hexadecimal digits; it is ignored.");
        } else if (argument == "--launch-url") {
            launchOptions = Value::makeDictionary({ { UIApplicationLaunchOptionsURLKey, Value(argv[++i]) } });
        }
    }

    auto& scheduler = SystemScheduler::shared();
    scheduler.adoptCurrentThreadAsMain();
    MainBundleImageProvider::install();
    auto application = Application::sharedApplication();
    application->setDeviceToken(token);
    // The captures are copies, since the block runs only once the loop below turns.
    DispatchQueue::main()->async([application, delegateClassName, launchOptions] {
        application->startWithDelegateClassName(delegateClassName, launchOptions);
    });
    scheduler.runMainLoop();
    application->terminate();
    return 0;
}

} // namespace platform
