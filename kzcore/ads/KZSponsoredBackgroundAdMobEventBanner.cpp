/*
 * Connects an ad kit banner request to a background view through a shared map from label to view.
 * A view has to be registered before a request for its label arrives, since the request looks it
 * up there and then passes it the server's parameter and the request id. The outcome comes back
 * through two closures, which pass it on to the ad kit's delegate. Map access is guarded by a
 * semaphore that is released before the view is called.
 */
#include "kzcore/ads/KZSponsoredBackgroundAdMobEventBanner.h"

#include "kzcore/ads/KZSponsoredBackground.h"
#include "platform/base/Exception.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/intl/UnicodeText.h"
#include "platform/runloop/Semaphore.h"
#include "platform/ui/AdBannerView.h"
#include "platform/ui/AdCustomEventBannerDelegate.h"
#include "platform/ui/AdCustomEventExtras.h"
#include "platform/ui/AdRequest.h"

#include <algorithm>
#include <map>

namespace {

// Keys are normalised labels, and the map is read or changed only while `guard` is held. With a
// count of 1 the guard is not re-entrant: a second wait on the thread holding it would block for
// good.
struct Registry {
    platform::Semaphore guard { 1 };
    std::map<std::string, std::shared_ptr<KZSponsoredBackground>> backgrounds;
};

Registry& registry()
{
    return *platform::singletonMadeOnce<Registry>([] { return std::make_shared<Registry>(); });
}

// Ties the guard to a scope, so that early returns and exceptions release it too.
class GuardHeld {
public:
    explicit GuardHeld(platform::Semaphore& guard)
        : m_guard(guard)
    {
        m_guard.wait();
    }
    ~GuardHeld() { m_guard.signal(); }

private:
    platform::Semaphore& m_guard;
};

} // namespace

platform::Error KZSponsoredBackgroundAdMobEventBanner::errorWithCodeMessage(int code, std::string message)
{
    platform::Error error;
    error.domain = kErrorDomain;
    error.code = code;
    error.userInfo = platform::Value::makeDictionary({ { kErrorMessageKey, std::move(message) } });
    return error;
}

// Every label passes through here before it is used as a key, so " Home Tab\n" and "home tab" both
// give "home tab"; inner spaces stay. The emptiness check follows the trim so that a label of
// blanks alone is refused as well.
std::string KZSponsoredBackgroundAdMobEventBanner::normalizeLabel(const std::optional<std::string>& label)
{
    PLATFORM_ASSERT(label.has_value(), "Label Name cannot be nil.");
    auto normalized = platform::trimWhitespaceAndNewlines(*label);
    PLATFORM_ASSERT(!normalized.empty(), "Label Name cannot be empty or only contain whitespace.");
    // The `unsigned char` parameter matters: `std::tolower` is undefined for negative values,
    // which a plain `char` can hold for non-ASCII bytes.
    std::transform(normalized.begin(), normalized.end(), normalized.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return normalized;
}

void KZSponsoredBackgroundAdMobEventBanner::registerSponsoredBackgroundForLabel(
    const std::shared_ptr<KZSponsoredBackground>& background, const std::optional<std::string>& label)
{
    PLATFORM_ASSERT(background != nullptr, "Sponsored Background cannot be nil.");
    auto key = normalizeLabel(label);
    // Done on each registration and before the guard is taken, so the ad kit call never runs under
    // it.
    allowWithAdKit();
    auto& shared = registry();
    GuardHeld held(shared.guard);
    shared.backgrounds[key] = background;
}

void KZSponsoredBackgroundAdMobEventBanner::deregisterSponsoredBackgroundForLabel(const std::optional<std::string>& label)
{
    auto key = normalizeLabel(label);
    // Declared ahead of `held` because locals are destroyed in reverse order: the guard is
    // released first, then this reference. An unknown label leaves it null and the map unchanged.
    std::shared_ptr<KZSponsoredBackground> removed;
    auto& shared = registry();
    GuardHeld held(shared.guard);
    if (auto found = shared.backgrounds.find(key); found != shared.backgrounds.end()) {
        // The view goes once the guard is left, not inside it.
        removed = std::move(found->second);
        shared.backgrounds.erase(found);
    }
}

std::shared_ptr<KZSponsoredBackground> KZSponsoredBackgroundAdMobEventBanner::registeredSponsoredBackgroundForLabel(
    const std::optional<std::string>& label)
{
    auto key = normalizeLabel(label);
    auto& shared = registry();
    GuardHeld held(shared.guard);
    auto found = shared.backgrounds.find(key);
    // The returned shared pointer keeps the view alive for the caller even if the label is
    // deregistered right afterwards.
    return found == shared.backgrounds.end() ? nullptr : found->second;
}

void KZSponsoredBackgroundAdMobEventBanner::allowWithAdKit()
{
    platform::AdBannerView::allowCustomEventClass(
        staticClassName(), [] { return std::make_shared<KZSponsoredBackgroundAdMobEventBanner>(); });
}

void KZSponsoredBackgroundAdMobEventBanner::requestBannerAdParameterLabelRequest(platform::AdSize,
    const std::optional<std::string>& serverParameter, const std::optional<std::string>& label,
    const std::shared_ptr<platform::AdRequest>& request)
{
    PLATFORM_ASSERT(serverParameter.has_value(), "Server Parameter cannot be nil.");
    PLATFORM_ASSERT(request != nullptr, "Server Request cannot be nil.");
    auto background = registeredSponsoredBackgroundForLabel(label);
    // Stays empty when the request has no extras, the label's extras are not a dictionary, or the
    // key is absent; all three end in `NoInFlightRequest`.
    std::optional<std::string> requestId;
    if (auto extras = request->customEventExtras()) {
        auto values = extras->extrasForLabel(normalizeLabel(label));
        if (auto* dictionary = values.dictionary())
            requestId = dictionary->optionalString(kInFlightRequestUUIDKey);
    }
    auto self = sharedAs<KZSponsoredBackgroundAdMobEventBanner>();
    // Tested before the background, so a request lacking both reports 300, not 100. Dereferencing
    // `label` is fine here because the lookup above has already asserted it.
    if (!requestId) {
        if (auto delegate = this->delegate())
            delegate->customEventBannerDidFailAd(
                *this, errorWithCodeMessage(NoInFlightRequest, platform::format("Unable to determine In Flight UUID for label: %@", *label)));
        return;
    }
    if (!background) {
        if (auto delegate = this->delegate())
            delegate->customEventBannerDidFailAd(
                *this, errorWithCodeMessage(NoRegisteredBackground, platform::format("No registered background for label: %@", *label)));
        return;
    }
    // The view keeps only a weak reference to the bridge, so this alone does not prolong its life.
    background->setEventBanner(self);
    // Each closure keeps the bridge until it has run.
    background->updateBackgroundUsingSponsorshipForInFlightRequestSuccessFailure(*serverParameter, *requestId,
        [self](KZSponsoredBackground&, const std::string&) {
            // The delegate is looked up when the answer arrives, and without one the result is
            // dropped. The ad kit gets a blank view because the picture is shown by the background
            // itself.
            if (auto delegate = self->delegate())
                delegate->customEventBannerDidReceiveAd(*self, std::make_shared<platform::View>());
        },
        [self](KZSponsoredBackground&, const std::string&, const platform::Error& error) {
            if (auto delegate = self->delegate())
                delegate->customEventBannerDidFailAd(*self, error);
        });
}

void KZSponsoredBackgroundAdMobEventBanner::fireFirstPartyClickThrough(const std::shared_ptr<platform::View>& view)
{
    if (auto delegate = this->delegate())
        delegate->customEventBannerClickDidOccurInAd(*this, view);
}
