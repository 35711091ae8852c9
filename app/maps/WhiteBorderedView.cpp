/*
 * Sets the border on the view's layer; both constructors go through addBorder, so either way of
 * making the view looks alike.
 */
#include "app/maps/WhiteBorderedView.h"

#include "platform/ui/Layer.h"

namespace {

void addBorder(platform::View& view)
{
    view.layer()->setBorderWidth(WhiteBorderedView::kBorderWidth);
    view.layer()->setBorderColor(platform::Color::fromBytes(201, 201, 201));
}

} // namespace

WhiteBorderedView::WhiteBorderedView() { addBorder(*this); }

WhiteBorderedView::WhiteBorderedView(const platform::Rect& frame)
    : View(frame)
{
    addBorder(*this);
}
