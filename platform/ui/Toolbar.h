#pragma once

#include "platform/ui/Appearance.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform {

class BarButtonItem;

// The look of a bar, with the platform's values.
enum class BarStyle { Default = 0, Black = 1, BlackTranslucent = 2 };

// A bar of bar button items from left to right; flexible spaces share what room is left.
class Toolbar : public View {
    PLATFORM_OBJECT(Toolbar, View)
public:
    static constexpr double kHeight = 44;

    Toolbar();
    explicit Toolbar(const Rect& frame);

    static AppearanceStyle& appearance() { return Appearance::forClassName(staticClassName()); }
    AppearanceStyle& style() { return m_style; }
    AppearanceStyle resolvedStyle() const { return Appearance::resolve(className(), m_style); }

    const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return m_items; }
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items) { setItemsAnimated(std::move(items), false); }
    void setItemsAnimated(std::vector<std::shared_ptr<BarButtonItem>>, bool animated); // setItems:animated:
    std::optional<Color> tintColor() const { return m_tintColor; }
    void setTintColor(std::optional<Color> color) { m_tintColor = color; }
    // Black bars are drawn dark unless a tint colour is set; a translucent one lets what lies
    // below show through.
    BarStyle barStyle() const { return m_barStyle; }
    void setBarStyle(BarStyle style) { m_barStyle = style; }
    // A toolbar at the bottom of the screen unless told otherwise.
    ToolbarPosition position() const { return m_position; }
    void setPosition(ToolbarPosition position) { m_position = position; }

    Size sizeThatFits(Size size) const override { return { size.width, kHeight }; }
    void layoutSubviews() override;
    void drawRect(BitmapContext&, const Rect&) override;
    // tintColor, barStyle ("default", "black", "blackTranslucent"); the items come from the "items" outlet collection.
    bool setLayoutProperty(const std::string& key, const Value&, const LayoutCoder&) override;
    void awakeFromNib() override;

private:
    std::vector<std::shared_ptr<BarButtonItem>> m_items;
    std::vector<std::shared_ptr<BarButtonItem>> m_layoutItems;
    std::vector<std::shared_ptr<View>> m_itemViews;
    // Each item view's own width and the width the last layout gave it: a bar too narrow for its
    // items narrows their views, and a wider one gives the widths back.
    std::vector<double> m_itemWidths;
    std::vector<double> m_laidOutWidths;
    std::optional<Color> m_tintColor;
    BarStyle m_barStyle { BarStyle::Default };
    ToolbarPosition m_position { ToolbarPosition::Bottom };
    AppearanceStyle m_style;
};

} // namespace platform
