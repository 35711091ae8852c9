/*
 * Stores the styling of bars and controls and works out what an instance draws with. Images of
 * every kind share one map, told apart by the slot in their key, while title attributes and back
 * button offsets have maps of their own. Appearance keeps one style per class name in a locked,
 * process-wide table. To resolve a style, it layers the proxies of the class chain from general to
 * specific and puts the instance's own values on top, entry by entry.
 */
#include "platform/ui/Appearance.h"

#include "platform/base/Object.h"
#include "platform/base/SingletonRegistry.h"

#include <mutex>

namespace platform {

namespace {

    // `lock` guards the map of styles; both Appearance methods take it before they search or add.
    struct Proxies {
        std::mutex lock;
        std::map<std::string, std::unique_ptr<AppearanceStyle>> styles;
    };

    Proxies& proxies()
    {
        return *singletonMadeOnce<Proxies>([] { return std::make_shared<Proxies>(); });
    }

} // namespace

std::shared_ptr<Image> AppearanceStyle::image(const Key& key) const
{
    auto found = m_images.find(key);
    return found == m_images.end() ? nullptr : found->second;
}

// A null image removes the entry instead of storing null. An instance therefore can't hide a
// proxy's image by setting null; it goes back to inheriting it.
void AppearanceStyle::setImage(const Key& key, std::shared_ptr<Image> image)
{
    if (image)
        m_images[key] = std::move(image);
    else
        m_images.erase(key);
}

// The key is slot, first selector, second selector, metrics, with 0 for a selector the slot
// doesn't use. State 1 with LandscapePhone gives { Background, 1, 0, 1 }. Lookups match the whole
// key, so there is no falling back to state 0 or to the default metrics.
void AppearanceStyle::setBackgroundImageForStateBarMetrics(
    std::shared_ptr<Image> image, uint32_t state, BarMetrics metrics)
{
    setImage({ Slot::Background, state, 0, static_cast<int>(metrics) }, std::move(image));
}

std::shared_ptr<Image> AppearanceStyle::backgroundImageForStateBarMetrics(uint32_t state, BarMetrics metrics) const
{
    return image({ Slot::Background, state, 0, static_cast<int>(metrics) });
}

// Has a slot apart from Background, since { 0, 0, metrics } would otherwise collide with the
// per-state image for state 0.
void AppearanceStyle::setBackgroundImageForBarMetrics(std::shared_ptr<Image> image, BarMetrics metrics)
{
    setImage({ Slot::BarBackground, 0, 0, static_cast<int>(metrics) }, std::move(image));
}

std::shared_ptr<Image> AppearanceStyle::backgroundImageForBarMetrics(BarMetrics metrics) const
{
    return image({ Slot::BarBackground, 0, 0, static_cast<int>(metrics) });
}

void AppearanceStyle::setBackgroundImageForToolbarPositionBarMetrics(
    std::shared_ptr<Image> image, ToolbarPosition position, BarMetrics metrics)
{
    setImage({ Slot::Toolbar, static_cast<uint32_t>(position), 0, static_cast<int>(metrics) }, std::move(image));
}

std::shared_ptr<Image> AppearanceStyle::backgroundImageForToolbarPositionBarMetrics(
    ToolbarPosition position, BarMetrics metrics) const
{
    // Only the position falls back, not the metrics: Top with LandscapePhone tries { Toolbar, 2,
    // 0, 1 } and then { Toolbar, 0, 0, 1 }.
    if (auto found = image({ Slot::Toolbar, static_cast<uint32_t>(position), 0, static_cast<int>(metrics) }))
        return found;
    return image({ Slot::Toolbar, static_cast<uint32_t>(ToolbarPosition::Any), 0, static_cast<int>(metrics) });
}

void AppearanceStyle::setDividerImageForLeftSegmentStateRightSegmentStateBarMetrics(
    std::shared_ptr<Image> image, uint32_t left, uint32_t right, BarMetrics metrics)
{
    setImage({ Slot::Divider, left, right, static_cast<int>(metrics) }, std::move(image));
}

// The order of the two states counts: an image set for left 1 and right 0 isn't found for left 0
// and right 1.
std::shared_ptr<Image> AppearanceStyle::dividerImageForLeftSegmentStateRightSegmentStateBarMetrics(
    uint32_t left, uint32_t right, BarMetrics metrics) const
{
    return image({ Slot::Divider, left, right, static_cast<int>(metrics) });
}

void AppearanceStyle::setTitleTextAttributesForState(std::optional<TextAttributes> attributes, uint32_t state)
{
    if (attributes)
        m_titleTextAttributes[state] = *attributes;
    else
        m_titleTextAttributes.erase(state);
}

std::optional<TextAttributes> AppearanceStyle::titleTextAttributesForState(uint32_t state) const
{
    auto found = m_titleTextAttributes.find(state);
    if (found == m_titleTextAttributes.end())
        return std::nullopt;
    return found->second;
}

void AppearanceStyle::setBackButtonBackgroundImageForStateBarMetrics(
    std::shared_ptr<Image> image, uint32_t state, BarMetrics metrics)
{
    setImage({ Slot::BackButton, state, 0, static_cast<int>(metrics) }, std::move(image));
}

std::shared_ptr<Image> AppearanceStyle::backButtonBackgroundImageForStateBarMetrics(
    uint32_t state, BarMetrics metrics) const
{
    return image({ Slot::BackButton, state, 0, static_cast<int>(metrics) });
}

// There is no way to unset an offset here. A zero offset is a value like any other and overrides
// the proxy's.
void AppearanceStyle::setBackButtonTitlePositionAdjustmentForBarMetrics(Size offset, BarMetrics metrics)
{
    m_backButtonTitleAdjustments[static_cast<int>(metrics)] = offset;
}

std::optional<Size> AppearanceStyle::backButtonTitlePositionAdjustmentForBarMetrics(BarMetrics metrics) const
{
    auto found = m_backButtonTitleAdjustments.find(static_cast<int>(metrics));
    if (found == m_backButtonTitleAdjustments.end())
        return std::nullopt;
    return found->second;
}

// Starts from a copy of the fallback and overwrites it key by key, so an entry here replaces the
// one with the same key and leaves the others. Neither input changes, though the images themselves
// are shared.
AppearanceStyle AppearanceStyle::resolvedWith(const AppearanceStyle& fallback) const
{
    AppearanceStyle resolved = fallback;
    for (auto& [key, image] : m_images)
        resolved.m_images[key] = image;
    for (auto& [state, attributes] : m_titleTextAttributes)
        resolved.m_titleTextAttributes[state] = attributes;
    for (auto& [metrics, offset] : m_backButtonTitleAdjustments)
        resolved.m_backButtonTitleAdjustments[metrics] = offset;
    return resolved;
}

// The returned reference stays good while other classes are added, because each style has its own
// allocation that the map's growth doesn't move.
AppearanceStyle& Appearance::forClassName(const std::string& className)
{
    auto& all = proxies();
    std::lock_guard lock(all.lock);
    auto& style = all.styles[className];
    if (!style)
        style = std::make_unique<AppearanceStyle>();
    return *style;
}

AppearanceStyle Appearance::resolve(const std::string& className, const AppearanceStyle& own)
{
    auto chain = ClassRegistry::shared().classChain(className);
    // A class the registry knows no chain for can still be styled through a proxy under its own
    // name.
    if (chain.empty())
        chain.push_back(className);
    // The most general proxy first, so nearer classes and the instance override it.
    AppearanceStyle resolved;
    for (auto name = chain.rbegin(); name != chain.rend(); ++name) {
        auto& all = proxies();
        std::lock_guard lock(all.lock);
        // Looks up without creating, so drawing adds no empty proxies. forClassName couldn't be
        // called here anyway: it takes the same mutex, which isn't recursive.
        auto found = all.styles.find(*name);
        if (found != all.styles.end())
            resolved = found->second->resolvedWith(resolved);
    }
    return own.resolvedWith(resolved);
}

} // namespace platform
