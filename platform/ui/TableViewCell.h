#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

class ImageView;
class Label;

enum class TableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class TableViewCellAccessoryType { None = 0, DisclosureIndicator = 1, DetailDisclosureButton = 2, Checkmark = 3 };
enum class TableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2 };
enum class TableViewCellEditingStyle { None = 0, Delete = 1, Insert = 2 };

// A row of a table: a content view holding the text label, the detail label (in the styles that
// have one) and the image view, an accessory at the right edge, and background views.
class TableViewCell : public View {
    PLATFORM_OBJECT(TableViewCell, View)
public:
    static constexpr double kDefaultHeight = 44;

    TableViewCell();
    TableViewCell(TableViewCellStyle, std::string reuseIdentifier); // initWithStyle:reuseIdentifier:
    static std::shared_ptr<TableViewCell> create(TableViewCellStyle style, std::string reuseIdentifier)
    {
        return std::make_shared<TableViewCell>(style, std::move(reuseIdentifier));
    }

    TableViewCellStyle style() const { return m_style; }
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    void setReuseIdentifier(std::string identifier) { m_reuseIdentifier = std::move(identifier); }

    // Put in place on first use (a view cannot take subviews while it is being made).
    const std::shared_ptr<View>& contentView();
    // Made on first use.
    std::shared_ptr<Label> textLabel();
    // Nothing in the default style.
    std::shared_ptr<Label> detailTextLabel();
    std::shared_ptr<ImageView> imageView();

    TableViewCellAccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(TableViewCellAccessoryType);
    // A view shown instead of the accessory type's mark.
    const std::shared_ptr<View>& accessoryView() const { return m_accessoryView; }
    void setAccessoryView(std::shared_ptr<View>);
    TableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(TableViewCellSelectionStyle style) { m_selectionStyle = style; }
    const std::shared_ptr<View>& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<View>);
    const std::shared_ptr<View>& selectedBackgroundView() const { return m_selectedBackgroundView; }
    void setSelectedBackgroundView(std::shared_ptr<View>);

    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected) { setSelectedAnimated(selected, false); }
    virtual void setSelectedAnimated(bool, bool animated); // setSelected:animated:
    bool isHighlighted() const { return m_isHighlighted; }
    virtual void setHighlightedAnimated(bool, bool animated); // setHighlighted:animated:
    bool isEditing() const { return m_isEditing; }
    virtual void setEditingAnimated(bool, bool animated); // setEditing:animated:
    // The control the table shows beside the row while editing.
    TableViewCellEditingStyle editingStyle() const { return m_editingStyle; }
    void setEditingStyle(TableViewCellEditingStyle style) { m_editingStyle = style; }
    bool showsReorderControl() const { return m_showsReorderControl; }
    void setShowsReorderControl(bool shows) { m_showsReorderControl = shows; }
    // The line the table draws under the row (plain tables); nothing for none.
    const std::optional<Color>& separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(std::optional<Color>);

    // Where the editing controls go while editing: the insert or delete control at the left and
    // the reorder control at the right, in the cell's bounds; empty when not shown.
    Rect editingControlRect() const;
    Rect reorderControlRect() const;

    // Called when the table hands the cell out again for another row.
    virtual void prepareForReuse();

    void didMoveToSuperview() override;
    // Subviews a layout file declares go into the content view, as the platform does.
    void addSubviewFromLayout(const std::shared_ptr<View>&) override;
    void layoutSubviews() override;
    void drawRect(BitmapContext&, const Rect&) override;
    // reuseIdentifier, style ("default", "value1", "value2", "subtitle"), accessoryType ("none",
    // "disclosureIndicator", "detailDisclosureButton", "checkmark"), selectionStyle ("none", "blue", "gray").
    bool setLayoutProperty(const std::string& key, const Value&, const LayoutCoder&) override;

private:
    void setUp();
    // Labels in the content view show their highlighted colours while the row is selected or
    // highlighted.
    void updateHighlightedLabels();
    // Puts the built-in accessory and the editing controls into their view over the backgrounds,
    // made when a row first shows one.
    void updateControlsView();

    TableViewCellStyle m_style { TableViewCellStyle::Default };
    std::string m_reuseIdentifier;
    std::shared_ptr<View> m_contentView;
    std::shared_ptr<Label> m_textLabel;
    std::shared_ptr<Label> m_detailTextLabel;
    std::shared_ptr<ImageView> m_imageView;
    TableViewCellAccessoryType m_accessoryType { TableViewCellAccessoryType::None };
    std::shared_ptr<View> m_accessoryView;
    TableViewCellSelectionStyle m_selectionStyle { TableViewCellSelectionStyle::Blue };
    std::shared_ptr<View> m_backgroundView;
    std::shared_ptr<View> m_selectedBackgroundView;
    std::shared_ptr<View> m_controlsView;
    TableViewCellEditingStyle m_editingStyle { TableViewCellEditingStyle::None };
    bool m_isSelected { false };
    bool m_isHighlighted { false };
    bool m_isEditing { false };
    bool m_showsReorderControl { false };
    std::optional<Color> m_separatorColor;
};

} // namespace platform
