/*
 * Connects the parts of a credit entry to its nib and mirrors the entry by moving them sideways,
 * leaving their sizes and heights as they were.
 */
#include "app/screens/about/IndividualCreditView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

void moveToX(const std::shared_ptr<platform::View>& view, double x)
{
    if (!view)
        return;
    auto frame = view->frame();
    frame.origin.x = x;
    view->setFrame(frame);
}

} // namespace

IndividualCreditView::IndividualCreditView()
{
    registerOutlet("picture", picture);
    registerOutlet("nameLabel", nameLabel);
    registerOutlet("titleLabel", titleLabel);
}

void IndividualCreditView::setMode(int mode)
{
    // A new entry has mode 0, so setMode(0) on it ends here and keeps the places it was loaded
    // with.
    if (mode == m_mode)
        return;
    m_mode = mode;
    bool pictureOnTheLeft = mode == 1;
    moveToX(picture, pictureOnTheLeft ? 12 : 234);
    moveToX(nameLabel, pictureOnTheLeft ? 90 : 10);
    moveToX(titleLabel, pictureOnTheLeft ? 90 : 10);
}
