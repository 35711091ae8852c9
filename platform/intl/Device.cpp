/*
 * Answers questions about the device through a set of lazily built facts, which pair a way to ask
 * the system with a value that a test can put in its place. The public getters and the setters for
 * tests forward to the matching fact. Turning the device goes further: the new orientation is
 * stored in its fact first, and a notification follows only if the value differs and a shared
 * atomic count of begins not yet ended is above zero.
 */
#include "platform/intl/Device.h"

#include "platform/base/CallRecorder.h"
#include "platform/base/Sandbox.h"
#include "platform/intl/SettableFact.h"
#include "platform/runloop/NotificationCenter.h"

#include <atomic>

#include <sys/statvfs.h>
#include <sys/utsname.h>

namespace platform {

namespace {

    // The field is passed as a member pointer such as &utsname::machine, and its type is deduced
    // because the members are char arrays whose sizes POSIX leaves open. A failed uname gives an
    // empty string.
    template <typename Field> std::string unameField(Field field)
    {
        struct utsname name;
        if (uname(&name) != 0)
            return {};
        // Copies the characters up to the terminator, so the result does not depend on the local
        // struct.
        return std::string(name.*field);
    }

    std::optional<uint64_t> systemTotalDiskSize()
    {
        struct statvfs info;
        if (statvfs(Sandbox::documents().c_str(), &info) != 0)
            return std::nullopt;
        // f_blocks counts units of f_frsize, not f_bsize. Both are widened before the product:
        // 2,000,000 blocks of 4096 bytes make 8,192,000,000, which does not fit in 32 bits.
        return static_cast<uint64_t>(info.f_blocks) * static_cast<uint64_t>(info.f_frsize);
    }

    SettableFact<std::string>& hardwareModelFact()
    {
        // Allocated once and never deleted, so the returned reference stays valid even while other
        // statics are destroyed at exit. The other facts here follow the same pattern.
        static auto* fact = new SettableFact<std::string>([] { return unameField(&utsname::machine); });
        return *fact;
    }

    SettableFact<UserInterfaceIdiom>& idiomFact()
    {
        static auto* fact = new SettableFact<UserInterfaceIdiom>([] { return UserInterfaceIdiom::Phone; });
        return *fact;
    }

    SettableFact<std::string>& systemNameFact()
    {
        static auto* fact = new SettableFact<std::string>([] { return unameField(&utsname::sysname); });
        return *fact;
    }

    SettableFact<std::string>& systemVersionFact()
    {
        static auto* fact = new SettableFact<std::string>([] { return unameField(&utsname::release); });
        return *fact;
    }

    SettableFact<DeviceOrientation>& orientationFact()
    {
        static auto* fact = new SettableFact<DeviceOrientation>([] { return DeviceOrientation::Portrait; });
        return *fact;
    }

    SettableFact<std::optional<uint64_t>>& totalDiskSizeFact()
    {
        // Asked each time: the sandbox may move to another file system.
        static auto* fact = new SettableFact<std::optional<uint64_t>>(
            systemTotalDiskSize, {}, SettableFact<std::optional<uint64_t>>::SystemValue::AskedEachTime);
        return *fact;
    }

    SettableFact<std::string>& carrierNameFact()
    {
        static auto* fact = new SettableFact<std::string>([] { return std::string(); });
        return *fact;
    }

    SettableFact<bool>& cameraFact()
    {
        static auto* fact = new SettableFact<bool>([] { return false; });
        return *fact;
    }

    // Made at start-up so their reset hooks exist before the first test resets them.
    [[maybe_unused]] const bool s_areDeviceFactsRegistered = (hardwareModelFact(), idiomFact(), systemNameFact(),
        systemVersionFact(), orientationFact(), totalDiskSizeFact(), carrierNameFact(), cameraFact(), true);

} // namespace

std::string Device::hardwareModel() { return hardwareModelFact().get(); }

void Device::setHardwareModelForTesting(std::string model) { hardwareModelFact().set(std::move(model)); }

UserInterfaceIdiom Device::userInterfaceIdiom() { return idiomFact().get(); }

void Device::setUserInterfaceIdiomForTesting(UserInterfaceIdiom idiom) { idiomFact().set(idiom); }

std::string Device::systemName() { return systemNameFact().get(); }

void Device::setSystemNameForTesting(std::string name) { systemNameFact().set(std::move(name)); }

std::string Device::systemVersion() { return systemVersionFact().get(); }

void Device::setSystemVersionForTesting(std::string version) { systemVersionFact().set(std::move(version)); }

DeviceOrientation Device::orientation() { return orientationFact().get(); }

// Stores the value without posting anything, unlike setOrientation.
void Device::setOrientationForTesting(DeviceOrientation orientation) { orientationFact().set(orientation); }

namespace {

    // How many begins of generating orientation notifications are not yet ended.
    std::atomic<int>& orientationNotificationClients()
    {
        // The counter and its reset hook are made together in one initializer, so the hook is
        // added only once. It may keep the raw pointer because the counter is never freed.
        static auto* clients = [] {
            auto* made = new std::atomic<int> { 0 };
            SingletonRegistry::shared().addResetHook([made] { *made = 0; });
            return made;
        }();
        return *clients;
    }

} // namespace

void Device::setOrientation(DeviceOrientation orientation)
{
    // Compared before the store, since afterwards the two values would match and no turn would be
    // noticed. With one begin active, Portrait to LandscapeLeft posts once, and setting
    // LandscapeLeft again posts nothing.
    bool changed = orientationFact().get() != orientation;
    orientationFact().set(orientation);
    // Runs after the store, so an observer that asks for the orientation gets the new one.
    if (changed && isGeneratingDeviceOrientationNotifications())
        NotificationCenter::defaultCenter()->postNotificationName(UIDeviceOrientationDidChangeNotification);
}

// Begins nest: after two of them, one end leaves the notifications on.
void Device::beginGeneratingDeviceOrientationNotifications()
{
    CallRecorder::record("device: orientation notifications on");
    ++orientationNotificationClients();
}

void Device::endGeneratingDeviceOrientationNotifications()
{
    // An end without a begin changes nothing.
    int clients = orientationNotificationClients().load();
    // A failed exchange reloads the current count into clients, so the test for a positive count
    // is repeated before the next try. A plain decrement at 0 would leave -1, and the next begin
    // would then only reach 0 and keep notifications off.
    while (clients > 0 && !orientationNotificationClients().compare_exchange_weak(clients, clients - 1)) { }
}

bool Device::isGeneratingDeviceOrientationNotifications() { return orientationNotificationClients().load() > 0; }

std::optional<uint64_t> Device::totalDiskSize() { return totalDiskSizeFact().get(); }

void Device::setTotalDiskSizeForTesting(std::optional<uint64_t> bytes) { totalDiskSizeFact().set(bytes); }

std::string Device::carrierName() { return carrierNameFact().get(); }

void Device::setCarrierNameForTesting(std::string name) { carrierNameFact().set(std::move(name)); }

bool Device::isCameraAvailable() { return cameraFact().get(); }

void Device::setCameraAvailableForTesting(bool available) { cameraFact().set(available); }

} // namespace platform
