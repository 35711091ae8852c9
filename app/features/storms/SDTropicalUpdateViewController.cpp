/*
 * Shows one tropical news bulletin in a popup and shares it. The news may be stored before the
 * view loads, since viewDidLoad ends in reloadData, which copies it into the labels and text view;
 * updateViewWithNews stores and redraws in one go. Sharing reads the same stored news and adds a
 * picture drawn from the outlet view.
 */
#include "app/features/storms/SDTropicalUpdateViewController.h"

#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVTropicalNews.h"
#include "app/data/NRVTropicalNewsStory.h"
#include "app/features/storms/NRVShareSheet.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Font.h"
#include "platform/intl/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TextView.h"

namespace {

void emitBeacon(const std::string& name) { NRVBeaconService::sharedInstance()->emitBeacon(name); }

// Puts the separator only between parts, so one part comes back unchanged and an empty list gives
// empty text.
std::string joined(const std::vector<std::string>& parts, const char* separator)
{
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            text += separator;
        text += parts[i];
    }
    return text;
}

} // namespace

SDTropicalUpdateViewController::SDTropicalUpdateViewController()
{
    registerOutlet("navBar", navBar);
    registerOutlet("headlineLabel", headlineLabel);
    registerOutlet("dateTimeLabel", dateTimeLabel);
    registerOutlet("infoTextView", infoTextView);
    registerOutlet("shareButton", shareButton);
    registerOutlet("updateView", updateView);
    registerAction("close:", [this](const auto& sender) { close(sender); });
    registerAction("shareTropicalNewsUpdate:", [this](const auto& sender) { shareTropicalNewsUpdate(sender); });
}

void SDTropicalUpdateViewController::viewDidLoad()
{
    NRVViewController::viewDidLoad();
    if (infoTextView)
        infoTextView->setFont(platform::Font::fontWithNameSize("Sans Serif", 15));
    reloadData();
}

void SDTropicalUpdateViewController::viewWillAppear(bool animated)
{
    NRVViewController::viewWillAppear(animated);
    emitBeacon("inseason:tropical:storm-detail");
}

void SDTropicalUpdateViewController::viewDidUnload()
{
    // With updateView gone, renderToImage returns null, so a share after this carries no picture.
    updateView = nullptr;
    NRVViewController::viewDidUnload();
    headlineLabel = nullptr;
    dateTimeLabel = nullptr;
    infoTextView = nullptr;
}

void SDTropicalUpdateViewController::reloadData()
{
    // The three texts start empty and are written even without news, which clears what an earlier
    // bulletin left in the outlets. Before the view loads the outlets are null and nothing is
    // drawn.
    std::string headline;
    std::string dateLine;
    std::string text;
    if (m_tropicalNews) {
        headline = m_tropicalNews->headline().value_or(std::string());
        // A missing date or time leaves its side blank, but the dash between them stays.
        dateLine = m_tropicalNews->reportDateString().value_or(std::string()) + " — "
            + m_tropicalNews->reportTimeString().value_or(std::string());
        text = infoFromTropicalNews(*m_tropicalNews);
    }
    if (headlineLabel)
        headlineLabel->setText(headline);
    if (dateTimeLabel)
        dateTimeLabel->setText(dateLine);
    if (infoTextView)
        infoTextView->setText(text);
}

void SDTropicalUpdateViewController::updateViewWithNews(std::shared_ptr<NRVTropicalNews> news)
{
    m_tropicalNews = std::move(news);
    reloadData();
}

std::string SDTropicalUpdateViewController::infoFromTropicalNews(const NRVTropicalNews& news)
{
    std::vector<std::string> stories;
    for (auto& story : news.stories()) {
        // Null stories are skipped before joining, so they leave no stray rule. Stories with
        // paragraphs {a, b} and {c} give a, a blank line, b, the dashed rule, then c.
        if (story)
            stories.push_back(joined(story->elements(), kParagraphSeparator));
    }
    return joined(stories, kStorySeparator);
}

void SDTropicalUpdateViewController::close(const std::shared_ptr<platform::Object>&)
{
    emitBeacon("inseason:tropical:storm-detail:done-pressed");
    dismissPopupView();
}

void SDTropicalUpdateViewController::shareTropicalNewsUpdate(const std::shared_ptr<platform::Object>&)
{
    emitBeacon("weather:now:camera-pressed");
    // Headline and picture are each optional; the sheet is presented with whichever could be had.
    std::vector<platform::ActivityViewController::Item> items;
    if (m_tropicalNews && m_tropicalNews->headline())
        items.emplace_back(*m_tropicalNews->headline());
    if (auto picture = renderToImage())
        items.emplace_back(std::move(picture));
    NRVShareSheet::present(*this, std::move(items), "tropical-update");
}

std::shared_ptr<platform::Image> SDTropicalUpdateViewController::renderToImage()
{
    auto size = view()->frame().size;
    // The size comes from the popup's view while the drawing comes from updateView, so both are
    // checked before a bitmap is made.
    if (!updateView || size.width <= 0 || size.height <= 0)
        return nullptr;
    platform::BitmapContext context(size, platform::Screen::scale().value_or(1));
    updateView->layer()->renderInContext(context);
    return context.makeImage();
}
