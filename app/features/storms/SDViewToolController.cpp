/*
 * Runs the storm page: a table whose section 0 lists the active storms of the chosen basin and
 * whose section 1 holds three fixed galleries of maps. Requests go to the shared storm cache, and
 * answers come back through activeStormDataUpdated, imageRetrieved and tropicalNewsUpdated, so
 * this object must be the cache's delegate before it asks. A gallery's tag ties it to its source:
 * a fixed word picks a list of image names, while a basin word plus a number picks a storm by its
 * position in the sorted list. Storm lists and gallery arrays therefore have to keep the same
 * order.
 */
#include "app/features/storms/SDViewToolController.h"

#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVTropicalNews.h"
#include "app/data/NRVTropicalStorm.h"
#include "app/features/inseason/SeasonalPageSupport.h"
#include "app/features/storms/NRVCachedImageIOS.h"
#include "app/features/storms/NRVImageGallery.h"
#include "app/features/storms/SDImageGallery.h"
#include "app/features/storms/SDModalImageViewController.h"
#include "app/features/storms/SDStormDeskCache.h"
#include "app/features/storms/SDTropicalUpdateViewController.h"
#include "app/screens/browser/ORMMAWebBrowserViewController.h"
#include "app/services/NRVMainBundle.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/base/Progress.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Toolbar.h"

#include <algorithm>
#include <charconv>

namespace {

// Tags of the three fixed galleries. None begins with "atlantic" or "pacific", so they can't be
// mistaken for a storm's tag in requestGalleryImageAtIndexWithTag.
constexpr const char* kSatelliteTag = "satellite";
constexpr const char* kSeaSurfaceTag = "seasurface";
constexpr const char* kMoreInfoTag = "moreinfo";
// The title's frame lies inside the gallery's, so a title has to be added to a cell after its
// gallery to be drawn over it.
const platform::Rect kTitleFrame { 15, 3, 300, 24 };
const platform::Rect kGalleryFrame { 0, 0, 320, 260 };

// The storm's position in its basin from a tag "<basin><number>"; nothing for another tag.
std::optional<size_t> positionInTag(const std::string& tag, std::string_view basin)
{
    // A bare basin word carries no position, so it is refused along with tags of another basin.
    if (!tag.starts_with(basin) || tag.size() == basin.size())
        return std::nullopt;
    size_t position = 0;
    auto digits = std::string_view(tag).substr(basin.size());
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), position);
    // The number must parse and reach the end of the tag: "atlantic12" gives 12, while
    // "atlantic1x" stops early and gives nothing. A number too large for size_t is reported
    // through error.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return position;
}

// Only a space starts a new word, so "TWENTY ONE" becomes "Twenty One" but a letter after a hyphen
// is lowered.
std::string capitalizedWords(const std::string& text)
{
    std::string out = text;
    bool atWordStart = true;
    for (auto& c : out) {
        if (c == ' ') {
            atWordStart = true;
            continue;
        }
        // Bytes from 0x80 up belong to multibyte UTF-8 characters and are left as they are, since
        // changing one alone would break the character.
        if (static_cast<unsigned char>(c) < 0x80)
            c = atWordStart ? char(std::toupper(static_cast<unsigned char>(c))) : char(std::tolower(static_cast<unsigned char>(c)));
        atWordStart = false;
    }
    return out;
}

} // namespace

SDViewToolController::SDViewToolController()
{
    registerOutlet("sdTableView", sdTableView);
    registerOutlet("sdHeaderView", sdHeaderView);
    registerOutlet("sdFooterView", sdFooterView);
    registerOutlet("toolBar", toolBar);
    registerOutlet("activeStormLabel", activeStormLabel);
    registerOutlet("tropicalUpdatePreviewLabel", tropicalUpdatePreviewLabel);
    registerOutlet("tropicalUpdateSummaryButton", tropicalUpdateSummaryButton);
    registerOutlet("femaButton", femaButton);
    registerOutlet("weatherReadButton", weatherReadButton);
    registerOutlet("redCrossButton", redCrossButton);
    registerOutlet("stormGroupSegmentedControl", stormGroupSegmentedControl);
    registerAction("tropicalButtonPressed", [this](const auto&) { tropicalButtonPressed(); });
    registerAction("femaButtonPressed", [this](const auto&) { femaButtonPressed(); });
    registerAction("weatherReadyButtonPressed", [this](const auto&) { weatherReadyButtonPressed(); });
    registerAction("redCrossButtonPressed", [this](const auto&) { redCrossButtonPressed(); });
    registerAction("handleSegmentController:", [this](const auto& sender) { handleSegmentController(sender); });
}

SDViewToolController::~SDViewToolController() = default;

std::shared_ptr<SDStormDeskCache> SDViewToolController::cache()
{
    // Taken on first use and then kept. A null result isn't remembered as final: the next call
    // asks again, and callers check for null.
    if (!m_cache)
        m_cache = SDStormDeskCache::shared();
    return m_cache;
}

void SDViewToolController::emitBeacon(const std::string& name) const
{
    NRVBeaconService::sharedInstance()->emitBeacon(name);
}

void SDViewToolController::setTitleLabelTheme(platform::Label& label)
{
    label.setFont(platform::Font::boldSystemFontOfSize(16));
    label.setTextColor(platform::Color::whiteColor());
    label.setBackgroundColor(platform::Color::clearColor());
}

std::shared_ptr<platform::Label> SDViewToolController::newTitleLabel(const std::string& key) const
{
    auto label = std::make_shared<platform::Label>(kTitleFrame);
    label->setText(SeasonalPageSupport::localizedText(key));
    setTitleLabelTheme(*label);
    return label;
}

// The order matters here: the name lists are filled before the fixed galleries are made, as each
// gallery gets one page per name, and the cache learns its delegate before the first request goes
// out.
void SDViewToolController::viewDidLoad()
{
    NRVViewController::viewDidLoad();
    m_selectedStormGroupIndex = 0;
    // Weak references go to the controllers, table and cache, so none of them keeps this page
    // alive.
    auto self = weakAs<SDViewToolController>();
    auto asOwner = std::weak_ptr<SDModalControllerDelegate>(self);
    auto folder = NRVMainBundle::folder();
    // These two controllers are kept for launchTropicalUpdateSummaryView and
    // launchImageViewWithCachedImage. The button and tap handlers load their own popup each time
    // instead.
    m_tropicalUpdateViewController = std::make_shared<SDTropicalUpdateViewController>();
    m_tropicalUpdateViewController->initWithNibNameBundle(SDTropicalUpdateViewController::staticClassName(), folder);
    m_tropicalUpdateViewController->setDelegate(asOwner);
    m_modalImageViewController = std::make_shared<SDModalImageViewController>();
    m_modalImageViewController->initWithNibNameBundle(SDModalImageViewController::staticClassName(), folder);
    m_modalImageViewController->setDelegate(asOwner);

    if (sdTableView) {
        sdTableView->setTableHeaderView(sdHeaderView);
        sdTableView->setTableFooterView(sdFooterView);
        sdTableView->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
        sdTableView->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    }
    m_satelliteLabel = newTitleLabel("inseason.tropical.satellitemaps");
    m_seaSurfaceLabel = newTitleLabel("inseason.tropical.seasurfacetemperature");
    m_infoLabel = newTitleLabel("inseason.tropical.moreinformation");

    if (auto storms = cache()) {
        storms->setDelegate(std::weak_ptr<HurricaneImageCacheDelegate>(self));
        // The type numbers follow the same scheme as imageType() in imageRetrieved: 2 is sea
        // surface, 1 is more information, and satellite is the remaining case. A change here has
        // to be made there too.
        m_sdAvailableSatelliteImageNames = storms->availableImagesForType(0);
        m_sdAvailableSeaSurfaceImageNames = storms->availableImagesForType(2);
        m_sdAvailableMoreInfoImageNames = storms->availableImagesForType(1);
    }
    // The gallery is held by reference so that the assignment in the loop lands in the member
    // itself. The elements of the braced list are const, but what their references point to is
    // not.
    struct Fixed {
        std::shared_ptr<NRVImageGallery>& gallery;
        const std::vector<std::string>& names;
        const char* tag;
        const char* left;
        const char* right;
    };
    for (auto& fixed : { Fixed { m_sdSatelliteImageGallery, m_sdAvailableSatelliteImageNames, kSatelliteTag,
                             "inseason:tropical:satellite-swipe-left", "inseason:tropical:satellite-swipe-right" },
             Fixed { m_sdSeaSurfaceImageGallery, m_sdAvailableSeaSurfaceImageNames, kSeaSurfaceTag,
                 "inseason:tropical:temperatures-swipe-left", "inseason:tropical:temperatures-swipe-right" },
             Fixed { m_sdMoreInfoImageGallery, m_sdAvailableMoreInfoImageNames, kMoreInfoTag,
                 "inseason:tropical:hurricane-strike-swipe-left", "inseason:tropical:hurricane-strike-swipe-right" } }) {
        fixed.gallery = newGalleryOfNullImages(fixed.names);
        if (!fixed.gallery)
            continue;
        fixed.gallery->setGalleryTag(std::string(fixed.tag));
        fixed.gallery->setSwipeLeftBeacon(std::string(fixed.left));
        fixed.gallery->setSwipeRightBeacon(std::string(fixed.right));
        // Index -1 asks for the first page alone. With 5 pages the window is -2 to 0, so pages 1
        // to 4 are set to null and only page 0 is requested; index 0 would fetch page 1 as well.
        loadInGalleryAtIndexWithTag(*fixed.gallery, -1, fixed.gallery->galleryTag());
    }

    if (sdTableView)
        sdTableView->setAllowsSelection(false);
    requestData();
    if (auto storms = cache())
        storms->requestTropicalNews();
    // Shows whatever news is held at this point; tropicalNewsUpdated fills the label again when a
    // bulletin arrives.
    if (tropicalUpdatePreviewLabel)
        tropicalUpdatePreviewLabel->setText(infoFromTropicalNews(m_tropicalNews));
    // Starting point for the scroll direction worked out in scrollViewDidEndDecelerating.
    m_contentOffset = 0;
}

void SDViewToolController::viewWillAppear(bool animated)
{
    NRVViewController::viewWillAppear(animated);
    emitBeacon("inseason:tropical:displayed");
}

void SDViewToolController::viewDidUnload()
{
    if (sdTableView) {
        sdTableView->setTableHeaderView(nullptr);
        sdTableView->setTableFooterView(nullptr);
    }
    // launchImageViewWithCachedImage does nothing from here until viewDidLoad has built the viewer
    // again.
    m_tropicalUpdateViewController = nullptr;
    m_modalImageViewController = nullptr;
    NRVViewController::viewDidUnload();
}

void SDViewToolController::cacheStormDataByRegions()
{
    // Value 1 makes the next storm list rebuild the storm galleries instead of only refreshing the
    // table. It is set before the request, so the answer finds it in place.
    m_requestIndex = 1;
    auto storms = cache();
    if (!storms)
        return;
    storms->setTestMode(false);
    storms->setDelegate(std::weak_ptr<HurricaneImageCacheDelegate>(weakAs<SDViewToolController>()));
    storms->requestActiveStormData();
}

// Asks for the storm list without touching m_requestIndex, so whether the answer rebuilds the
// galleries depends on the value already held. The delegate isn't set here either; viewDidLoad has
// done that before calling.
void SDViewToolController::requestData()
{
    auto storms = cache();
    if (!storms)
        return;
    // The pending mark hangs on the view, so it is begun only once the view is loaded.
    // activeStormDataUpdated ends it.
    if (isViewLoaded())
        m_stormListPending = platform::PendingContent::begin(view(), "the list of active storms");
    // The request is the list's own work: whichever step waits while the page shows the list on
    // its way hears it, a later one than the step that opened the page too.
    platform::Progress::Scope work(
        m_stormListPending ? m_stormListPending.workActivity() : platform::Progress::current());
    // The scope object above has to be alive during this call for the request to count as the
    // list's work.
    storms->requestActiveStormData();
}

// Whatever isn't Atlantic counts as Pacific. The order produced here is lasting: a storm's
// position in its list becomes the number in its gallery's tag.
std::pair<SDViewToolController::Storms, SDViewToolController::Storms> SDViewToolController::basinListsOfStorms(
    const Storms& storms)
{
    Storms atlantic;
    Storms pacific;
    for (auto& storm : storms) {
        // Null entries are dropped here, which lets the comparison below dereference without a
        // check.
        if (storm)
            (storm->isAtlanticStorm() ? atlantic : pacific).push_back(storm);
    }
    // Only a strictly ascending result counts as less, so equal storms compare false both ways, as
    // the sort requires. The stable sort then leaves them in the order they came.
    auto ordered = [](const std::shared_ptr<NRVTropicalStorm>& a, const std::shared_ptr<NRVTropicalStorm>& b) {
        return a->stormCompare(*b) == platform::ComparisonResult::OrderedAscending;
    };
    std::stable_sort(atlantic.begin(), atlantic.end(), ordered);
    std::stable_sort(pacific.begin(), pacific.end(), ordered);
    return { std::move(atlantic), std::move(pacific) };
}

// Takes the cache's answer to a list request. An empty optional means that the request failed,
// while an empty list means that no storms were reported.
void SDViewToolController::activeStormDataUpdated(const std::optional<Storms>& storms)
{
    // Tested once, before the loops, so setting the index to 2 inside them doesn't stop the
    // remaining storms from getting galleries. A list that yields no gallery view leaves it at 1,
    // and the next list is built in full.
    if (m_requestIndex == 1) {
        // Lowered during the rebuild. newNoActiveStormGallery reads it to choose between a waiting
        // gallery and the message that there are no storms.
        m_hasActiveStormIdcachedCompleted = false;
        std::tie(m_activeAtlanticStormData, m_activePacificStormData) = basinListsOfStorms(storms.value_or(Storms {}));
        m_activeAtlanticStormGalleryArray.clear();
        m_activePacificStormGalleryArray.clear();
        // Bundles each basin's storms with the array to fill and the word for its tags, so one
        // loop body serves both.
        struct Basin {
            const Storms& storms;
            Galleries& galleries;
            const char* word;
        };
        for (auto& basin : { Basin { m_activeAtlanticStormData, m_activeAtlanticStormGalleryArray, "atlantic" },
                 Basin { m_activePacificStormData, m_activePacificStormGalleryArray, "pacific" } }) {
            for (size_t i = 0; i < basin.storms.size(); ++i) {
                auto& storm = *basin.storms[i];
                auto gallery = SDImageGallery::createWithStormIdStormNameAndCategory(
                    storm.stormId(), storm.stormName(), storm.category());
                // Added before the view is checked, so entry i of the gallery array still belongs
                // to storm i when a storm has no gallery view.
                basin.galleries.push_back(gallery);
                auto view = gallery->stormGallery();
                if (!view)
                    continue;
                // Builds "atlantic0", "atlantic1" and so on, the form positionInTag reads back.
                // The tag has to be set first, since the next call passes it on to find the storm.
                view->setGalleryTag(platform::format("%@%d", basin.word, int(i)));
                // Index 0 requests pages 0 and 1, as far as the gallery has them, so the first
                // swipe has its map on the way.
                loadInGalleryAtIndexWithTag(*view, 0, view->galleryTag());
                // Once the storms' maps are asked for, later lists only refresh the table.
                m_requestIndex = 2;
            }
        }
        // Raised even when both basins came out empty, which is what turns the single placeholder
        // row into the no-storms message.
        m_hasActiveStormIdcachedCompleted = true;
    }
    // Comes after the galleries and the flag are settled, because the row count, heights and cells
    // are worked out from them.
    if (sdTableView)
        sdTableView->reloadData();
    // The storms' galleries now load their maps, each waited for in its own right. No list at all
    // is a request that failed: the table stays without storms.
    if (!storms)
        m_stormListPending.fail("no list came");
    m_stormListPending.reset();
}

// Keeps a window of at most three pages around index: pages outside it are dropped and those
// inside without a picture are requested. With 5 pages and index 2, pages 0 and 4 become null and
// 1, 2 and 3 are looked at.
void SDViewToolController::loadInGalleryAtIndexWithTag(
    NRVImageGallery& gallery, int64_t index, const std::optional<std::string>& tag)
{
    // A reference to the gallery's own list, so clearing an entry below releases the gallery's
    // hold on that picture.
    auto& items = gallery.images();
    int64_t count = int64_t(items.size());
    if (!count)
        return;
    for (int64_t i = 0; i < count; ++i) {
        if (i < index - 1 || i > index + 1)
            items[size_t(i)] = nullptr;
    }
    // The bounds are clamped to real pages: index 0 covers 0 and 1, and the last index covers
    // itself and the one before. An index far past the end requests nothing.
    for (int64_t i = std::max<int64_t>(0, index - 1); i <= std::min(index + 1, count - 1); ++i) {
        const auto& item = items[size_t(i)];
        // A page cleared earlier and a placeholder that never got its picture both count as
        // missing, so coming back to a page asks for it again. A page with a picture isn't
        // requested twice.
        if (!item || !item->image())
            requestGalleryImageAtIndexWithTag(gallery, i, tag);
    }
}

// Turns a gallery's tag and page into one cache request. The picture comes back later through
// imageRetrieved, which finds the page again by storm id or title, not by this tag.
void SDViewToolController::requestGalleryImageAtIndexWithTag(
    NRVImageGallery& gallery, int64_t index, const std::optional<std::string>& tag)
{
    auto storms = cache();
    // A negative index has to be refused here, as the conversion to size_t below would turn it
    // into a huge one.
    if (!storms || !tag || index < 0)
        return;
    // Set again before each picture request, because the cache is shared and its answer has to
    // reach this page.
    storms->setDelegate(std::weak_ptr<HurricaneImageCacheDelegate>(weakAs<SDViewToolController>()));
    auto nameAt = [index](const std::vector<std::string>& names) -> std::optional<std::string> {
        return size_t(index) < names.size() ? std::optional(names[size_t(index)]) : std::nullopt;
    };
    std::optional<std::string> name;
    if (*tag == kSatelliteTag)
        name = nameAt(m_sdAvailableSatelliteImageNames);
    else if (*tag == kSeaSurfaceTag)
        name = nameAt(m_sdAvailableSeaSurfaceImageNames);
    else if (*tag == kMoreInfoTag)
        name = nameAt(m_sdAvailableMoreInfoImageNames);
    else {
        // Any other tag is read as a storm's: "pacific2" with index 1 means the third storm of the
        // Pacific list and the map kind for page 1.
        const Storms* basin = nullptr;
        auto position = positionInTag(*tag, "atlantic");
        if (position)
            basin = &m_activeAtlanticStormData;
        else if ((position = positionInTag(*tag, "pacific")))
            basin = &m_activePacificStormData;
        // The position is checked against the present list, as a tag may come from a gallery made
        // for a longer one. A storm without an id can't be asked for.
        if (basin && *position < basin->size() && (*basin)[*position]->stormId()) {
            // Only the page on show is waited for; neighbours are fetched ahead without a wait.
            // The wait starts before the request, so even an answer given during the call would
            // find it.
            if (index == gallery.selectedImage())
                gallery.awaitShownPicture();
            storms->cachedActiveStormImageWithStormIdCachedImageType(*(*basin)[*position]->stormId(), mapKindOfPage(index));
        }
        return;
    }
    // Reached with no name when the index lies past the fixed list, in which case nothing is
    // asked.
    if (!name)
        return;
    if (index == gallery.selectedImage())
        gallery.awaitShownPicture();
    storms->cachedImageWithName(*name);
}

// Titles for the maps of a storm's gallery. A kind outside 0 to 3 has no name, and its page then
// gets no title.
std::optional<std::string> SDViewToolController::activityNameOfActivityType(int32_t kind)
{
    switch (kind) {
    case 0:
        return std::string("Storm Information and Past Track");
    case 1:
        return std::string("Projected Path");
    case 2:
        return std::string("Hurricane and Tropical Storm Warnings");
    case 3:
        return std::string("Hurricane and Tropical Storm Watches");
    default:
        return std::nullopt;
    }
}

// Kinds 0 to 3 are used directly as page numbers. Any other kind falls back to page 0, so a record
// of kind 7 would take the first page, without a title.
int64_t SDViewToolController::indexOfCachedImage(const NRVCachedImage& image)
{
    int32_t kind = image.activeStormType();
    return kind >= 0 && kind <= 3 ? int64_t(kind) : 0;
}

// Sorts an arriving picture into its gallery. A record with a storm id belongs to a storm's maps;
// one without goes to a fixed gallery chosen by image type, on the page whose name equals its
// title.
void SDViewToolController::imageRetrieved(const std::shared_ptr<NRVCachedImage>& record)
{
    if (!record)
        return;
    // Only the NRVCachedImageIOS kind of record gives a picture. For another kind the page is
    // still updated, with a null picture.
    auto picture = [&record]() -> std::shared_ptr<platform::Image> {
        if (auto shown = std::dynamic_pointer_cast<NRVCachedImageIOS>(record))
            return shown->image();
        return nullptr;
    };
    if (record->stormId()) {
        // The record is matched by storm id alone, so both basins are tried and an array without
        // that id is left unchanged.
        addCachedImageToStormGalleryArrayWithStormId(record, m_activeAtlanticStormGalleryArray, *record->stormId());
        addCachedImageToStormGalleryArrayWithStormId(record, m_activePacificStormGalleryArray, *record->stormId());
        return;
    }
    // Satellite is the default: types 2 and 1 are redirected below and every other type stays
    // here.
    const std::vector<std::string>* names = &m_sdAvailableSatelliteImageNames;
    std::shared_ptr<NRVImageGallery> gallery = m_sdSatelliteImageGallery;
    if (record->imageType() == 2) {
        names = &m_sdAvailableSeaSurfaceImageNames;
        gallery = m_sdSeaSurfaceImageGallery;
    } else if (record->imageType() == 1) {
        names = &m_sdAvailableMoreInfoImageNames;
        gallery = m_sdMoreInfoImageGallery;
    }
    auto title = record->title();
    // The position in the name list is the page number, because newGalleryOfNullImages made the
    // pages in that order. If a name occurs twice, the first page gets the picture. A missing or
    // unknown title drops the record.
    auto found = title ? std::find(names->begin(), names->end(), *title) : names->end();
    if (found == names->end() || !gallery)
        return;
    gallery->updateGalleryImageAtIndex(std::make_shared<NRVImageGalleryImage>(picture(), title), found - names->begin());
}

// Puts the picture on the page for its kind in each gallery with this storm id. One item is made
// up front and shared by all matches.
void SDViewToolController::addCachedImageToStormGalleryArrayWithStormId(
    const std::shared_ptr<NRVCachedImage>& record, const Galleries& galleries, const std::string& stormId)
{
    auto shown = std::dynamic_pointer_cast<NRVCachedImageIOS>(record);
    auto item = std::make_shared<NRVImageGalleryImage>(
        shown ? shown->image() : nullptr, activityNameOfActivityType(record->activeStormType()));
    auto page = indexOfCachedImage(*record);
    for (auto& storm : galleries) {
        if (!storm || storm->stormId() != stormId || !storm->stormGallery())
            continue;
        // The item is stored before reloadViews, so the redraw picks it up.
        storm->stormGallery()->updateGalleryImageAtIndex(item, page);
        storm->stormGallery()->reloadViews();
    }
}

// Keeps the bulletin for the next popup that tropicalButtonPressed opens and refreshes the
// preview. A popup already open isn't touched here.
void SDViewToolController::tropicalNewsUpdated(const std::shared_ptr<NRVTropicalNews>& news)
{
    m_tropicalNews = news;
    if (tropicalUpdatePreviewLabel)
        tropicalUpdatePreviewLabel->setText(infoFromTropicalNews(m_tropicalNews));
}

// Uses the popup's own formatting, so preview and full bulletin read alike; no news gives empty
// text.
std::string SDViewToolController::infoFromTropicalNews(const std::shared_ptr<NRVTropicalNews>& news)
{
    return news ? SDTropicalUpdateViewController::infoFromTropicalNews(*news) : std::string();
}

// Makes a gallery with one pictureless page per name, so the number of pages is known before any
// picture arrives. An empty list gives a gallery without pages, and null comes back if the nib
// yields none.
std::shared_ptr<NRVImageGallery> SDViewToolController::newGalleryOfNullImages(const std::vector<std::string>& names)
{
    auto gallery = NRVView::viewFromNIB<NRVImageGallery>();
    if (!gallery)
        return nullptr;
    gallery->setAutoresizingMask(platform::AutoresizingNone);
    // The gallery reports swipes and taps to this page through a weak reference, so it doesn't own
    // the page that owns it.
    gallery->setDelegate(std::weak_ptr<NRVImageGalleryDelegate>(weakAs<SDViewToolController>()));
    gallery->setDesiredImageWidth(kDesiredImageWidth);
    std::vector<NRVImageGallery::Item> items;
    for (auto& name : names)
        items.push_back(std::make_shared<NRVImageGalleryImage>(nullptr, name));
    gallery->setImages(std::move(items));
    return gallery;
}

// Fills the storm section's row when the chosen basin has nothing to show. Until a storm list has
// been handled it is a plain one-page gallery with its spinner; afterwards the message takes the
// place of the gallery's parts.
std::shared_ptr<NRVImageGallery> SDViewToolController::newNoActiveStormGallery()
{
    auto gallery = newGalleryOfNullImages({ std::string() });
    if (!gallery)
        return nullptr;
    if (m_hasActiveStormIdcachedCompleted) {
        auto message = std::make_shared<platform::Label>(platform::Rect(0, 20, 320, 24));
        message->setText(SeasonalPageSupport::localizedText("inseason.tropical.noactivestorms"));
        message->setTextAlignment(platform::TextAlignment::Center);
        setTitleLabelTheme(*message);
        message->setAccessibilityIdentifier("noActiveStorms");
        gallery->addSubview(message);
        // The parts have different types, so each is cast to View to fit in one list. An
        // unconnected part is null and is skipped.
        for (auto view : { std::static_pointer_cast<platform::View>(gallery->spinner),
                 std::static_pointer_cast<platform::View>(gallery->imageScrollView),
                 std::static_pointer_cast<platform::View>(gallery->imageTitleLabel) }) {
            if (view)
                view->removeFromSuperview();
        }
        // imageTappedInGalleryWithIndex checks this first, so tapping the message opens no viewer.
        gallery->setIsTapForbidden(true);
    }
    // Removed in both states, as there is just one page to show.
    if (gallery->imagePageControl)
        gallery->imagePageControl->removeFromSuperview();
    return gallery;
}

// Index 0 means Atlantic and anything else Pacific. The result refers to the member array, which
// activeStormDataUpdated clears and refills, so it shouldn't be held across a new list.
const SDViewToolController::Galleries& SDViewToolController::selectedGalleries() const
{
    return m_selectedStormGroupIndex ? m_activePacificStormGalleryArray : m_activeAtlanticStormGalleryArray;
}

int SDViewToolController::tableViewNumberOfRowsInSection(platform::TableView&, int section)
{
    // Matches the three cases in tableViewCellForRowAtIndexPath; another fixed gallery needs both
    // changed.
    if (section == 1)
        return 3;
    // An empty basin still gets one row, which carries the placeholder or the message.
    return std::max(1, int(selectedGalleries().size()));
}

std::optional<double> SDViewToolController::tableViewHeightForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath& indexPath)
{
    if (indexPath.section == 1)
        return kGalleryRowHeight;
    // Follows the same emptiness test as the row count, so the lower height applies just to the
    // placeholder row.
    return selectedGalleries().empty() ? kNoStormRowHeight : kGalleryRowHeight;
}

std::shared_ptr<platform::TableViewCell> SDViewToolController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& indexPath)
{
    // The fixed rows get a new cell each time, but their gallery and title are the members made in
    // viewDidLoad, so pictures already loaded carry over.
    if (indexPath.section == 1) {
        auto cell = platform::TableViewCell::create(platform::TableViewCellStyle::Default, kTableCellIdentifier);
        std::shared_ptr<NRVImageGallery> gallery;
        std::shared_ptr<platform::Label> title;
        switch (indexPath.row) {
        case 0:
            gallery = m_sdSatelliteImageGallery;
            title = m_satelliteLabel;
            break;
        case 1:
            gallery = m_sdSeaSurfaceImageGallery;
            title = m_seaSurfaceLabel;
            break;
        default:
            gallery = m_sdMoreInfoImageGallery;
            title = m_infoLabel;
            break;
        }
        cell->setBackgroundColor(platform::Color::clearColor());
        auto& content = cell->contentView();
        // Keeps the cell from stretching the gallery and title away from the fixed frames given to
        // them.
        content->setAutoresizesSubviews(false);
        if (gallery) {
            gallery->setFrame(kGalleryFrame);
            content->addSubview(gallery);
        }
        if (title)
            content->addSubview(title);
        if (gallery)
            gallery->reloadViews();
        return cell;
    }

    // Storm rows reuse cells, so a cell may arrive with another row's views still in it; they are
    // cleared further down.
    auto cell = table.dequeueReusableCellWithIdentifier(kActiveCellIdentifier);
    if (!cell) {
        cell = platform::TableViewCell::create(platform::TableViewCellStyle::Default, kActiveCellIdentifier);
        cell->setBackgroundColor(platform::Color::clearColor());
    }
    auto label = std::make_shared<platform::Label>(kTitleFrame);
    // Made for every row and replaced below when the row has a storm, so the no-storm case needs
    // no branch of its own to create it.
    auto gallery = newNoActiveStormGallery();
    const auto& galleries = selectedGalleries();
    // False for the single row of an empty basin, where row 0 is not less than size 0, and for a
    // null entry.
    bool hasStorm = !galleries.empty() && size_t(indexPath.row) < galleries.size() && galleries[size_t(indexPath.row)];
    if (hasStorm) {
        auto& storm = *galleries[size_t(indexPath.row)];
        // This can be null for a storm without a gallery view; the row then shows its title alone.
        gallery = storm.stormGallery();
        if (gallery) {
            gallery->setFrame(kGalleryFrame);
            gallery->setDesiredImageWidth(kDesiredImageWidth);
        }
        label->setText(labelTextForStorm(storm));
    } else if (gallery) {
        // The placeholder has a lower frame and narrower pages than a storm's gallery.
        gallery->setFrame(platform::Rect(0, 10, 320, 70));
        gallery->setDesiredImageWidth(90);
    }
    auto& content = cell->contentView();
    if (gallery) {
        // Set for storm galleries too, since newGalleryOfNullImages does it only for those it
        // makes.
        gallery->setDelegate(std::weak_ptr<NRVImageGalleryDelegate>(weakAs<SDViewToolController>()));
        gallery->reloadViews();
    }
    // A copy of the list, so removing views from the cell doesn't alter what the loop is walking.
    auto old = content->subviews();
    for (auto& subview : old)
        subview->removeFromSuperview();
    content->setAutoresizesSubviews(false);
    if (gallery)
        content->addSubview(gallery);
    // Added after the gallery so that it lies on top; the placeholder row has no title.
    if (hasStorm)
        content->addSubview(label);
    setTitleLabelTheme(*label);
    return cell;
}

std::string SDViewToolController::labelTextForStorm(const SDImageGallery& storm)
{
    // Any category other than "TS" or "TD" is labelled a hurricane, a missing one included.
    // Category "TS" with the name "TWENTY" gives the localized tropical storm text followed by
    // "Twenty".
    auto category = storm.category().value_or(std::string());
    const char* key = category == "TS" ? "inseason.tropical.tropicalstorm"
        : category == "TD"              ? "inseason.tropical.tropicaldepression"
                                        : "inseason.tropical.hurricane";
    return platform::format("%@ %@", SeasonalPageSupport::localizedText(key),
        capitalizedWords(storm.stormName().value_or(std::string())));
}

void SDViewToolController::scrollViewDidEndDecelerating(platform::ScrollView& scrollView)
{
    double offset = scrollView.contentOffset().y;
    // Compares with where the last scroll came to rest: going from 0 to 120 reports down, then 120
    // to 40 reports up, and an unchanged offset reports nothing. The stored offset must be
    // replaced only after the comparison.
    if (m_contentOffset > offset)
        emitBeacon("inseason:tropical:scrolled-up");
    else if (m_contentOffset < offset)
        emitBeacon("inseason:tropical:scrolled-down");
    m_contentOffset = offset;
}

void SDViewToolController::handleSegmentController(const std::shared_ptr<platform::Object>& sender)
{
    // Falls back on the outlet when the sender isn't a segmented control. With neither, the choice
    // is Atlantic.
    auto control = std::dynamic_pointer_cast<platform::SegmentedControl>(sender);
    if (!control)
        control = stormGroupSegmentedControl;
    // Reduced to 0 or 1, so any segment other than the first means Pacific. It is stored before
    // the reload, since the table callbacks read it through selectedGalleries.
    m_selectedStormGroupIndex = control && control->selectedSegmentIndex() != 0 ? 1 : 0;
    if (sdTableView)
        sdTableView->reloadData();
    emitBeacon(m_selectedStormGroupIndex ? "inseason:tropical:pacific-pressed" : "inseason:tropical:atlantic-pressed");
}

void SDViewToolController::tropicalButtonPressed()
{
    auto popup = NRVBaseViewController::viewControllerFromNib<SDTropicalUpdateViewController>();
    if (!popup)
        return;
    // This setter only stores the news, and the popup draws it in viewDidLoad, so the call has to
    // come before the popup is shown.
    popup->setTropicalNews(m_tropicalNews);
    showPopupViewWithAds(popup, true);
}

// Opens a viewer for the tapped page. Nothing opens for a gallery that forbids taps, an index
// outside its pages, or a page that is null.
void SDViewToolController::imageTappedInGalleryWithIndex(NRVImageGallery& gallery, int64_t index)
{
    if (gallery.isTapForbidden())
        return;
    auto viewer = NRVBaseViewController::viewControllerFromNib<SDModalImageViewController>();
    if (!viewer || index < 0 || size_t(index) >= gallery.images().size())
        return;
    // May be null even for a valid index, because loadInGalleryAtIndexWithTag clears the pages
    // outside its window.
    auto item = gallery.images()[size_t(index)];
    viewer->setGalleryImage(item);
    if (!item)
        return;
    viewer->setTag(gallery.galleryTag());
    viewer->view()->setHidden(false);
    showPopupViewWithAds(viewer, true);
    // The viewer shows the page's picture as the gallery holds it: one that never came is what the
    // viewer lacks too, under the same name.
    if (!item->image())
        platform::PendingContent::begin(viewer->view(), gallery.nameOfPagePicture(index)).fail("no picture came");
}

void SDViewToolController::openLink(const char* beacon, std::optional<std::string> address)
{
    // Sent before the address is checked, so a press is counted even if no page opens.
    emitBeacon(beacon);
    // A missing address and one that isn't a web address end the same way: a log line and no
    // browser.
    if (!address || !ORMMAWebBrowserViewController::isWebAddress(*address)) {
        platform::logFormat("Not opening a link that is not a web address: %@", address.value_or(std::string()));
        return;
    }
    auto browser = ORMMAWebBrowserViewController::ormmaWebBrowserViewController();
    if (!browser)
        return;
    // The browser reports its end through this delegate, which leads to doneWithBrowser and the
    // popup's dismissal.
    browser->setBrowserDelegate(std::weak_ptr<ORMMAWebBrowserViewControllerDelegate>(weakAs<SDViewToolController>()));
    browser->setURL(*address);
    showPopupViewWithAds(browser, false);
}

void SDViewToolController::femaButtonPressed()
{
    openLink("inseason:tropical:fema-pressed", NRVMainBundle::stringForInfoDictionaryKey(kEmergencyManagementKey));
}

void SDViewToolController::weatherReadyButtonPressed()
{
    auto site = NRVMainBundle::stringForInfoDictionaryKey(kMobileWebSiteKey);
    // The path is added only when the site is configured. Otherwise an empty optional goes on, so
    // openLink logs it instead of opening a bare path.
    openLink("inseason:tropical:weather-ready-pressed",
        site ? std::optional(*site + kStormReadinessPath) : std::nullopt);
}

void SDViewToolController::redCrossButtonPressed()
{
    openLink("inseason:tropical:red-cross-pressed", NRVMainBundle::stringForInfoDictionaryKey(kReliefOrganizationKey));
}

void SDViewToolController::doneWithBrowser() { dismissPopup(); }

// This page is the delegate of the controllers made in viewDidLoad and passes their request on to
// its own owner. The owner is held weakly; if it is gone, nothing happens.
void SDViewToolController::dismissController(NRVViewController& controller)
{
    if (auto owner = m_delegate.lock())
        owner->dismissControllerView(controller);
}

void SDViewToolController::visibleOnBack(bool visible)
{
    if (auto owner = m_delegate.lock())
        owner->shouldSDViewRemain(visible);
}

// Reuses the viewer kept since viewDidLoad, so the image is set before each presentation to
// replace the previous one.
void SDViewToolController::launchImageViewWithCachedImage(const std::shared_ptr<NRVCachedImageIOS>& image)
{
    if (!m_modalImageViewController)
        return;
    m_modalImageViewController->setCachedImage(image);
    launchModalViewController(m_modalImageViewController);
}

void SDViewToolController::launchModalViewController(const std::shared_ptr<platform::ViewController>& controller)
{
    if (controller)
        presentModalViewControllerAnimated(controller, true);
}

// The owner presents the summary here, unlike launchModalViewController, which presents from this
// page. Without an owner nothing is shown.
void SDViewToolController::launchTropicalUpdateSummaryView()
{
    if (auto owner = m_delegate.lock())
        owner->launchModalViewControllerView(m_tropicalUpdateViewController);
}

// Returns the name of the first storm with this id. Null entries are skipped, and a storm without
// an id never equals the one sought.
std::optional<std::string> SDViewToolController::stormNameForIdOfStormData(const std::string& stormId, const Storms& storms)
{
    for (auto& storm : storms) {
        if (storm && storm->stormId() == stormId)
            return storm->stormName();
    }
    return std::nullopt;
}

// Lists each id once, in order of first appearance: storms with ids A, B, A give A, B. Null storms
// and those without an id add nothing.
std::vector<std::string> SDViewToolController::idsFromActiveStormData(const Storms& storms)
{
    std::vector<std::string> ids;
    for (auto& storm : storms) {
        if (storm && storm->stormId() && std::find(ids.begin(), ids.end(), *storm->stormId()) == ids.end())
            ids.push_back(*storm->stormId());
    }
    return ids;
}
