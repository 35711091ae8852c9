/*
 * Binds the two outlets of a clip row and measures a cell loaded without a table for its height.
 */
#include "app/video/VideoViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

VideoViewCell::VideoViewCell()
{
    registerOutlet("thumbnail", thumbnail);
    registerOutlet("caption", caption);
}

double VideoViewCell::cellHeight()
{
    auto cell = NRVTableViewCell::cellFromTableView<VideoViewCell>(nullptr);
    return cell ? cell->frame().size.height : kFallbackHeight;
}
