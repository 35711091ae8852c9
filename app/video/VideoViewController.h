#pragma once

#include "app/shell/NRVPlaceholderTabViewController.h"

// The video tab, for now a plain title.
class VideoViewController : public NRVPlaceholderTabViewController {
    PLATFORM_OBJECT(VideoViewController, NRVPlaceholderTabViewController)
public:
    std::string tabName() const override { return "video"; }
    std::string titleKey() const override { return "placeholder.video.title"; }
};
