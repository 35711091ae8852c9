#pragma once

#include "app/features/storms/SDModalControllerDelegate.h"
#include "app/shell/NRVViewController.h"

#include <memory>
#include <string>

class NRVTropicalNews;

namespace platform {
class Button;
class Image;
class Label;
class NavigationBar;
class TextView;
class View;
}

// The tropical news bulletin in full: headline, report date and time, and every story's text, with
// a share button that shares the headline and a picture of the bulletin.
class SDTropicalUpdateViewController : public NRVViewController {
    PLATFORM_OBJECT(SDTropicalUpdateViewController, NRVViewController)
public:
    static constexpr const char* kParagraphSeparator = "\n\n";
    static constexpr const char* kStorySeparator = "\n\n—————\n\n";

    SDTropicalUpdateViewController();

    int popupMode() const override { return 1; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;

    void reloadData();
    void updateViewWithNews(std::shared_ptr<NRVTropicalNews>); // updateViewWithNews:
    // Every story's paragraphs joined by blank lines, the stories by a rule of dashes.
    static std::string infoFromTropicalNews(const NRVTropicalNews&); // infoFromTropicalNews:
    void close(const std::shared_ptr<platform::Object>& sender); // close:
    void shareTropicalNewsUpdate(const std::shared_ptr<platform::Object>& sender); // shareTropicalNewsUpdate:
    // The bulletin view drawn at the screen's scale, the size of the popup's view.
    std::shared_ptr<platform::Image> renderToImage();

    const std::shared_ptr<NRVTropicalNews>& tropicalNews() const { return m_tropicalNews; }
    void setTropicalNews(std::shared_ptr<NRVTropicalNews> news) { m_tropicalNews = std::move(news); }
    std::shared_ptr<SDModalControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<SDModalControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // Outlets.
    std::shared_ptr<platform::NavigationBar> navBar;
    std::shared_ptr<platform::Label> headlineLabel;
    std::shared_ptr<platform::Label> dateTimeLabel;
    std::shared_ptr<platform::TextView> infoTextView;
    std::shared_ptr<platform::Button> shareButton;
    std::shared_ptr<platform::View> updateView;

private:
    std::shared_ptr<NRVTropicalNews> m_tropicalNews;
    std::weak_ptr<SDModalControllerDelegate> m_delegate;
};
