#pragma once

#include "kzcore/services/KZService.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

// The core library's bookkeeping of application versions: the running version, the version that
// ran last time, both also as numbers (major x 10000 + minor x 100 + patch), and whether this launch
// follows an upgrade or is the first one. The running version becomes the last-run version when the
// application first resigns active after a first launch or an upgrade.
class KZApplicationVersionService : public KZService {
    PLATFORM_OBJECT(KZApplicationVersionService, KZService)
public:
    static constexpr const char* kKZApplicationVersionServiceLastVersionRan
        = "kKZApplicationVersionServiceLastVersionRan";
    // The application shell's older key with the same meaning, taken over once.
    static constexpr const char* kLastVersionRan = "lastVersionRan";

    static std::shared_ptr<KZApplicationVersionService> sharedInstance();

    KZApplicationVersionService();
    ~KZApplicationVersionService() override;

    std::string name() const override { return "KZ Application Version Service"; }

    // A last version exists and the running one is numerically above it.
    bool applicationUpgraded() const;
    // No last version exists.
    bool firstTimeLaunch() const;
    uint32_t numericCurrentVersion() const;
    uint32_t numericLastVersion() const;
    std::string currentVersion() const;
    std::optional<std::string> lastVersion() const;

private:
    bool applicationUpgradedLocked() const;
    void applicationWillResignActive();

    mutable std::mutex m_lock;
    uint32_t m_numericCurrentVersion { 0 };
    uint32_t m_numericLastVersion { 0 };
    std::string m_currentVersion;
    std::optional<std::string> m_lastVersion;
    bool m_isObservingResignActive { false };
};
