/*
 * Arranges and paints one table row. Setters mostly store state and ask for layout or redraw;
 * layoutSubviews then reserves the edges for the editing controls and the accessory, gives the
 * rest to the content view and divides that between image and labels. Painting is split: drawRect
 * paints the selection fill and the separator beneath the subviews, while a separate view on top
 * paints the built-in accessory and the editing controls from a snapshot that updateControlsView
 * gives it during layout. The labels and the image view are made when first asked for, and
 * selection and highlight are passed on to labels inside the content view.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCoder.h"
#include "platform/ui/SubviewSlot.h"

#include <array>
#include <functional>

namespace platform {

namespace {
    // layoutSubviews takes these widths off the content view, and updateControlsView and the two
    // control rects place the drawings by the same ones. Both sides must stay in step or the marks
    // would cover the content.
    constexpr double kAccessoryWidth = 20;
    constexpr double kEditingControlWidth = 32;
    constexpr double kMargin = 10;

    // The built-in accessory (a chevron or a check mark) and the editing controls, drawn in a view of
    // their own over the cell's background and selected background views, which would otherwise
    // cover what the cell draws itself. Touches pass through to the cell.
    class CellControlsView : public View {
    public:
        CellControlsView()
        {
            setUserInteractionEnabled(false);
            setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        }

        // A snapshot of what to draw, in the cell's coordinates, since this view's frame is the
        // cell's bounds. A default-made value means there is nothing to show.
        struct Controls {
            TableViewCellAccessoryType accessory { TableViewCellAccessoryType::None };
            // Where the chevron or check mark goes; empty for none.
            Rect accessoryArea;
            // The row has a background view, a picture of any shade, behind the chevron.
            bool overBackgroundView { false };
            Rect editingControl;
            bool deletes { false };
            Rect reorderGrip;
            // Compares every field, so a field added here also takes part in the redraw check of
            // setControls.
            bool operator==(const Controls&) const = default;
        };

        void setControls(const Controls& controls)
        {
            // Layout hands over a snapshot even when nothing has changed; skipping an equal one
            // spares a redraw.
            if (controls == m_controls)
                return;
            m_controls = controls;
            setNeedsDisplay();
        }

        void drawRect(BitmapContext& context, const Rect&) override
        {
            drawEditingControls(context);
            drawAccessory(context);
        }

    private:
        void drawEditingControls(BitmapContext& context) const
        {
            // The button keeps its size and sits in the middle of its strip: in a strip 32 wide
            // and 44 high it spans x 6 to 26 and y 12 to 32.
            if (Rect control = m_controls.editingControl; !control.isEmpty()) {
                // A round button: red with a bar to delete, green with a cross to insert.
                Rect circle { control.midX() - 10, control.midY() - 10, 20, 20 };
                context.setFillColor(
                    m_controls.deletes ? Color::fromBytes(230, 40, 40) : Color::fromBytes(50, 180, 60));
                context.fillEllipseInRect(circle);
                context.setStrokeColor(Color::whiteColor());
                context.setLineWidth(1.5);
                context.beginPath();
                // The inset is half the line width, so the outer edge of the white ring meets the
                // edge of the disc instead of spilling over it.
                context.addEllipseInRect(circle.insetBy(0.75, 0.75));
                context.strokePath();
                context.setFillColor(Color::whiteColor());
                context.fillRect({ circle.minX() + 5, circle.midY() - 1.5, 10, 3 });
                if (!m_controls.deletes)
                    context.fillRect({ circle.midX() - 1.5, circle.minY() + 5, 3, 10 });
            }
            if (Rect grip = m_controls.reorderGrip; !grip.isEmpty()) {
                // Three grey bars the finger drags the row by.
                context.setFillColor(Color::fromBytes(160, 160, 165));
                // The bars start 6 above, 1 above and 4 below the middle. Each is 2 high with gaps
                // of 3, so the group is centred.
                for (int bar = -1; bar <= 1; ++bar)
                    context.fillRect({ grip.midX() - 9, grip.midY() + bar * 5 - 1, 18, 2 });
            }
        }

        void drawAccessory(BitmapContext& context) const
        {
            if (m_controls.accessory == TableViewCellAccessoryType::None || m_controls.accessoryArea.isEmpty())
                return;
            // The chevron stands for both disclosure types, the detail button included.
            bool checkmark = m_controls.accessory == TableViewCellAccessoryType::Checkmark;
            double x = m_controls.accessoryArea.minX();
            double y = m_controls.accessoryArea.midY();
            if (checkmark) {
                context.setLineWidth(2.5);
                context.setStrokeColor(Color::fromBytes(50, 79, 133));
                context.beginPath();
                // With x at 280 and y at 22 the stroke runs from (284, 22) down to (289, 27) and
                // up to (297, 16).
                context.moveToPoint({ x + 4, y });
                context.addLineToPoint({ x + 9, y + 5 });
                context.addLineToPoint({ x + 17, y - 6 });
                context.strokePath();
                return;
            }
            // A reach of 1 starts the arms at x + 7, 7 above and below the middle, instead of at x
            // + 8 and 6. The tip stays at x + 14, so the two strokes line up.
            auto chevron = [&](double reach) {
                // `reach` lengthens both arms beyond their ends along their slopes.
                context.beginPath();
                context.moveToPoint({ x + 8 - reach, y - 6 - reach });
                context.addLineToPoint({ x + 14, y });
                context.addLineToPoint({ x + 8 - reach, y + 6 + reach });
                context.strokePath();
            };
            if (m_controls.overBackgroundView) {
                // Over a picture the grey chevron can sink into a shade like its own: a light
                // chevron in a dark halo stands out from dark and light pictures alike.
                context.setLineWidth(5);
                context.setStrokeColor(Color::colorWithWhiteAlpha(0, 0.6));
                chevron(1);
                context.setLineWidth(2.5);
                context.setStrokeColor(Color::whiteColor());
            } else {
                context.setLineWidth(2.5);
                context.setStrokeColor(Color::grayColor());
            }
            // Draws with the width and colour the branch above left set. Over a picture this puts
            // the 2.5 wide white line on the 5 wide halo, leaving a dark rim of 1.25 on either
            // side.
            chevron(0);
        }

        Controls m_controls;
    };
} // namespace

TableViewCell::TableViewCell()
    : View(Rect { 0, 0, 320, kDefaultHeight })
{
    setUp();
}

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect { 0, 0, 320, kDefaultHeight })
    , m_style(style)
    , m_reuseIdentifier(std::move(reuseIdentifier))
{
    setUp();
}

// Runs inside the constructors, so the content view is only made here and not yet added. Code that
// needs it in the cell must go through contentView() rather than m_contentView.
void TableViewCell::setUp()
{
    setBackgroundColor(Color::whiteColor());
    m_contentView = std::make_shared<View>(bounds());
    m_contentView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
}

// Checks the place on every call, so a content view that was taken out goes back in at the next
// use.
const std::shared_ptr<View>& TableViewCell::contentView()
{
    // Over the background view, under everything else.
    if (m_contentView->superview().get() != this)
        insertSubviewAtIndex(m_contentView, m_backgroundView && m_backgroundView->superview().get() == this ? 1 : 0);
    return m_contentView;
}

// Covers a cell whose content view nobody has asked for yet.
void TableViewCell::didMoveToSuperview() { contentView(); }

void TableViewCell::addSubviewFromLayout(const std::shared_ptr<View>& view)
{
    contentView()->addSubview(view);
    // The row may already be selected when a label arrives, so the label gets the current state
    // now rather than at the next change.
    updateHighlightedLabels();
    setNeedsLayout();
}

void TableViewCell::setSeparatorColor(std::optional<Color> color)
{
    m_separatorColor = color;
    setNeedsDisplay();
}

void TableViewCell::updateHighlightedLabels()
{
    // With the selection style None a selected row keeps its labels in their normal colours,
    // matching drawRect, which then paints no fill.
    bool highlighted = (m_isSelected || m_isHighlighted) && m_selectionStyle != TableViewCellSelectionStyle::None;
    // A std::function because the lambda has to call itself by name. The walk reaches nested
    // labels, but those in the accessory or background views lie outside the content view and are
    // left alone.
    std::function<void(View&)> visit = [&](View& view) {
        if (auto* label = dynamic_cast<Label*>(&view))
            label->setHighlighted(highlighted);
        for (auto& subview : view.subviews())
            visit(*subview);
    };
    visit(*m_contentView);
}

std::shared_ptr<Label> TableViewCell::textLabel()
{
    if (!m_textLabel) {
        m_textLabel = std::make_shared<Label>();
        // The style picks the font once, when the label is made; a style set later through
        // setLayoutProperty does not change it.
        m_textLabel->setFont(Font::boldSystemFontOfSize(m_style == TableViewCellStyle::Subtitle ? 18 : 20));
        m_textLabel->setBackgroundColor(Color::clearColor());
        m_textLabel->setHighlightedTextColor(Color::whiteColor());
        contentView()->addSubview(m_textLabel);
        updateHighlightedLabels();
        setNeedsLayout();
    }
    return m_textLabel;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel()
{
    // Callers must be ready for null here.
    if (m_style == TableViewCellStyle::Default)
        return nullptr;
    if (!m_detailTextLabel) {
        m_detailTextLabel = std::make_shared<Label>();
        m_detailTextLabel->setFont(Font::systemFontOfSize(m_style == TableViewCellStyle::Subtitle ? 14 : 17));
        m_detailTextLabel->setTextColor(
            m_style == TableViewCellStyle::Value1 ? Color::fromBytes(56, 84, 135) : Color::grayColor());
        m_detailTextLabel->setBackgroundColor(Color::clearColor());
        m_detailTextLabel->setHighlightedTextColor(Color::whiteColor());
        contentView()->addSubview(m_detailTextLabel);
        updateHighlightedLabels();
        setNeedsLayout();
    }
    return m_detailTextLabel;
}

std::shared_ptr<ImageView> TableViewCell::imageView()
{
    if (!m_imageView) {
        m_imageView = std::make_shared<ImageView>();
        contentView()->addSubview(m_imageView);
        setNeedsLayout();
    }
    return m_imageView;
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type)
{
    m_accessoryType = type;
    setNeedsLayout();
    setNeedsDisplay();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view)
{
    // While a view is set, updateControlsView leaves out the accessory type's mark. The type
    // itself is kept, so the mark returns once the view is cleared.
    replaceSubviewInSlot(*this, m_accessoryView, std::move(view), std::nullopt, false);
    setNeedsLayout();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> view)
{
    replaceSubviewInSlot(*this, m_backgroundView, std::move(view), 0, true);
    // The chevron takes its look from whether a background view lies behind it.
    setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view)
{
    // The old view is in the cell only while the row shows it as selected, hence the check before
    // taking it out.
    if (m_selectedBackgroundView && m_selectedBackgroundView->superview().get() == this)
        m_selectedBackgroundView->removeFromSuperview();
    m_selectedBackgroundView = std::move(view);
    // Repeats the current selection state so that a row already selected shows the new view at
    // once. The call is virtual, so an override in a subclass runs too.
    setSelectedAnimated(m_isSelected, false);
}

// The second argument is unused: the change takes effect without animation.
void TableViewCell::setSelectedAnimated(bool selected, bool)
{
    m_isSelected = selected;
    if (m_selectedBackgroundView) {
        if (selected && m_selectionStyle != TableViewCellSelectionStyle::None) {
            // With a background view the order from the bottom becomes background, selected
            // background, content; without one the selected background goes to index 0.
            insertSubviewAtIndex(m_selectedBackgroundView, m_backgroundView ? 1 : 0);
            m_selectedBackgroundView->setFrame(bounds());
        } else if (m_selectedBackgroundView->superview().get() == this) {
            m_selectedBackgroundView->removeFromSuperview();
        }
    }
    updateHighlightedLabels();
    setNeedsDisplay();
}

void TableViewCell::setHighlightedAnimated(bool highlighted, bool)
{
    m_isHighlighted = highlighted;
    updateHighlightedLabels();
    setNeedsDisplay();
}

// setEditingStyle and setShowsReorderControl ask for no layout themselves; the one requested here
// makes room for the controls and draws them.
void TableViewCell::setEditingAnimated(bool editing, bool)
{
    m_isEditing = editing;
    setNeedsLayout();
    setNeedsDisplay();
}

// Resets only selection, highlight and opacity. Texts, image, accessory and editing state stay
// from the previous row, so the code that fills the cell must set or clear them.
void TableViewCell::prepareForReuse()
{
    setSelectedAnimated(false, false);
    setHighlightedAnimated(false, false);
    setAlpha(1);
}

// The test for showing the control is repeated in layoutSubviews for the left inset; change both
// together.
Rect TableViewCell::editingControlRect() const
{
    if (!m_isEditing || m_editingStyle == TableViewCellEditingStyle::None)
        return {};
    return { 0, 0, kEditingControlWidth, bounds().height() };
}

Rect TableViewCell::reorderControlRect() const
{
    if (!m_isEditing || !m_showsReorderControl)
        return {};
    return { bounds().width() - kEditingControlWidth, 0, kEditingControlWidth, bounds().height() };
}

// Works inwards from both edges. A 320 wide row being edited with a delete control, a grip and a
// chevron gets left = 32 and right = 320 - 32 - 30 = 258, so the content view is 226 wide.
void TableViewCell::layoutSubviews()
{
    auto area = bounds();
    double left = m_isEditing && m_editingStyle != TableViewCellEditingStyle::None ? kEditingControlWidth : 0;
    double right = area.width();
    if (m_isEditing && m_showsReorderControl)
        right -= kEditingControlWidth;
    if (m_accessoryView) {
        auto size = m_accessoryView->frame().size;
        // The margin ends up to the right of the view: one 40 wide in a 320 wide row without a
        // grip spans 270 to 310.
        right -= size.width + kMargin;
        m_accessoryView->setFrame({ right, area.midY() - size.height / 2, size.width, size.height });
    } else if (m_accessoryType != TableViewCellAccessoryType::None) {
        right -= kAccessoryWidth + kMargin;
    }
    // The width stops at 0 when the controls need more room than a narrow row has.
    contentView()->setFrame({ left, 0, std::max(0.0, right - left), area.height() });
    if (m_backgroundView)
        m_backgroundView->setFrame(area);
    updateControlsView();

    // Read after the content view got its new frame, so the labels follow the width just worked
    // out.
    auto content = m_contentView->bounds();
    double textLeft = kMargin;
    // An image view without an image takes no room. An image 24 wide moves the text from 10 to 44.
    if (m_imageView && m_imageView->image()) {
        auto size = m_imageView->sizeThatFits({});
        m_imageView->setFrame({ kMargin, content.midY() - size.height / 2, size.width, size.height });
        textLeft = kMargin * 2 + size.width;
    }
    double textWidth = std::max(0.0, content.width() - textLeft - kMargin);
    // A detail label with no text counts as absent, so the text label gets the full height and
    // width.
    bool hasDetail = m_detailTextLabel && !m_detailTextLabel->text().empty();
    if (m_style == TableViewCellStyle::Subtitle && hasDetail) {
        // In a content view 44 high the text spans 2 to 22 and the detail 22 to 42.
        double half = content.height() / 2;
        if (m_textLabel)
            m_textLabel->setFrame({ textLeft, 2, textWidth, half - 2 });
        m_detailTextLabel->setFrame({ textLeft, half, textWidth, half - 2 });
    } else if ((m_style == TableViewCellStyle::Value1 || m_style == TableViewCellStyle::Value2) && hasDetail) {
        // For a content view 320 wide without an image, 300 is left for text: Value2 gives 90 to
        // the text and 210 to the detail, Value1 gives 150 to both.
        double split = m_style == TableViewCellStyle::Value2 ? 0.3 : 0.5;
        if (m_textLabel)
            m_textLabel->setFrame({ textLeft, 0, textWidth * split, content.height() });
        m_detailTextLabel->setFrame({ textLeft + textWidth * split, 0, textWidth * (1 - split), content.height() });
        if (m_style == TableViewCellStyle::Value1)
            m_detailTextLabel->setTextAlignment(TextAlignment::Right);
    } else if (m_textLabel) {
        m_textLabel->setFrame({ textLeft, 0, textWidth, content.height() });
    }
}

void TableViewCell::drawRect(BitmapContext& context, const Rect&)
{
    auto area = bounds();
    // A selected background view replaces this fill, so the two are not shown together.
    if ((m_isSelected || m_isHighlighted) && m_selectionStyle != TableViewCellSelectionStyle::None
        && !m_selectedBackgroundView) {
        context.setFillColor(m_selectionStyle == TableViewCellSelectionStyle::Gray ? Color::lightGrayColor()
                                                                                   : Color::fromBytes(4, 110, 230));
        context.fillRect(area);
    }
    // Painted after the fill so that the line stays visible on a selected row. It starts at 15 and
    // runs to the right edge.
    if (m_separatorColor) {
        context.setFillColor(*m_separatorColor);
        context.fillRect({ kMargin + 5, area.maxY() - 1, area.width() - kMargin - 5, 1 });
    }
}

void TableViewCell::updateControlsView()
{
    CellControlsView::Controls controls;
    auto area = bounds();
    if (!m_accessoryView && m_accessoryType != TableViewCellAccessoryType::None) {
        controls.accessory = m_accessoryType;
        // Must give the same place as the space kept free in layoutSubviews: in a 320 wide row the
        // mark starts at 290, or at 258 when a grip takes the last 32.
        double x
            = area.maxX() - kMargin - kAccessoryWidth - (reorderControlRect().isEmpty() ? 0 : kEditingControlWidth);
        controls.accessoryArea = { x, 0, kAccessoryWidth, area.height() };
        controls.overBackgroundView = m_backgroundView != nullptr;
    }
    controls.editingControl = editingControlRect();
    controls.deletes = m_editingStyle == TableViewCellEditingStyle::Delete;
    controls.reorderGrip = reorderControlRect();
    if (!m_controlsView) {
        // Without a view and with everything at its default there is nothing to draw or erase.
        // Once made, the view stays, and an empty snapshot clears it.
        if (controls == CellControlsView::Controls {})
            return;
        m_controlsView = std::make_shared<CellControlsView>();
    }
    // Over the backgrounds and the content, wherever later subviews went.
    if (m_controlsView->superview().get() != this || subviews().back() != m_controlsView)
        addSubview(m_controlsView);
    m_controlsView->setFrame(area);
    // The cast holds because m_controlsView is only ever assigned a CellControlsView, just above.
    static_cast<CellControlsView&>(*m_controlsView).setControls(controls);
}

bool TableViewCell::setLayoutProperty(const std::string& key, const Value& value, const LayoutCoder& coder)
{
    // Turns a name into its position in the list, which is then cast to the enum. The lists must
    // therefore follow the enum values: "subtitle" is at 3, the value of Subtitle.
    auto indexOf = [&](std::initializer_list<const char*> names) {
        auto name = coder.stringValue(value);
        int index = 0;
        for (auto* candidate : names) {
            if (name == candidate)
                return index;
            ++index;
        }
        // This call must not return, as the lambda has no index to give for an unknown name.
        coder.fail("unknown value \"" + name + "\" for " + key);
    };
    if (key == "reuseIdentifier")
        setReuseIdentifier(coder.stringValue(value));
    else if (key == "style")
        m_style = static_cast<TableViewCellStyle>(indexOf({ "default", "value1", "value2", "subtitle" }));
    else if (key == "accessoryType")
        setAccessoryType(static_cast<TableViewCellAccessoryType>(
            indexOf({ "none", "disclosureIndicator", "detailDisclosureButton", "checkmark" })));
    else if (key == "selectionStyle")
        setSelectionStyle(static_cast<TableViewCellSelectionStyle>(indexOf({ "none", "blue", "gray" })));
    else
        return View::setLayoutProperty(key, value, coder);
    return true;
}

} // namespace platform
