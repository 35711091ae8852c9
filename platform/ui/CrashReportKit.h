#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

// What the crash-report kit asks of the application.
class CrashReportKitDelegate {
public:
    virtual ~CrashReportKitDelegate() = default;
    // The identifier that reports and update checks carry for this install; nothing lets the kit
    // use none.
    virtual std::optional<std::string> customDeviceIdentifier() { return std::nullopt; }
};

// The crash-report kit: an update manager and a crash-report manager, each given the
// application's identifier, and a delegate of the update manager that names the install. Here the
// kit sends nothing; it keeps what it was given for tests and the command line.
class CrashReportKit {
public:
    static void setUpdateManagerAppIdentifier(std::optional<std::string>);
    static void setCrashManagerAppIdentifier(std::optional<std::string>);
    static void setUpdateManagerDelegate(std::weak_ptr<CrashReportKitDelegate>);

    static std::optional<std::string> updateManagerAppIdentifier();
    static std::optional<std::string> crashManagerAppIdentifier();
    static std::shared_ptr<CrashReportKitDelegate> updateManagerDelegate();
    // The identifier a report would carry: the delegate's answer, or nothing.
    static std::optional<std::string> reportDeviceIdentifier();
};

} // namespace platform
