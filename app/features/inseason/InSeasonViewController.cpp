/*
 * Runs a tab whose pages are built on first use, then kept and faded in or out. updateSegments
 * turns the configured sections into segments, page positions and a map from localized title to
 * load method; a press looks up the selected title there and calls the method. Each load method
 * makes its page if needed, shows it through showOnly and asks for its ad slot. A place change
 * enters at locationDataChanged, which adds or removes the marine segment, passes the place on and
 * reloads the selected page.
 */
#include "app/features/inseason/InSeasonViewController.h"

#include "app/beacons/NRVBeaconService.h"
#include "app/config/NRVConfigurableApplicationSection.h"
#include "app/config/NRVConfigurableApplicationTab.h"
#include "app/config/NRVConfiguration.h"
#include "app/data/NRVBeachAndBoatForecast.h"
#include "app/data/NRVLocation.h"
#include "app/features/inseason/FluActivityViewController.h"
#include "app/features/inseason/InSeasonStormPage.h"
#include "app/features/inseason/PollenViewController.h"
#include "app/features/inseason/SeasonalPageSupport.h"
#include "app/features/marine/MarineView.h"
#include "app/services/NRVAppRemoteConfigServiceIOS.h"
#include "app/services/NRVMainBundle.h"
#include "platform/base/Log.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/ui/SegmentedControl.h"

#include <algorithm>
#include <set>

namespace {

void emitBeacon(const std::string& name) { NRVBeaconService::sharedInstance()->emitBeacon(name); }

constexpr const char* kFluSlot = "inseason.flu";
constexpr const char* kPollenSlot = "inseason.pollen";
constexpr const char* kTropicalSlot = "inseason.hurricane";
constexpr const char* kMarineSlot = "inseason.bnb";
constexpr const char* kMarineTitleKey = "inseason.section.marine";

} // namespace

InSeasonViewController::InSeasonViewController()
{
    registerOutlet("contentView", contentView);
    registerOutlet("sectionButtons", sectionButtons);
    registerAction("sectionButtonPressed:", [this](const std::shared_ptr<platform::Object>&) { sectionButtonPressed(); });
    // The first page is settled here, once, from the configured icon; if several tabs carry the
    // title, the last one's icon counts.
    if (auto configuration = NRVAppRemoteConfigServiceIOS::sharedInstance()->currentConfiguraiton()) {
        for (const auto& tab : configuration->tabs()) {
            if (tab && tab->title() == "inseason")
                m_iconNameString = tab->iconName();
        }
    }
    m_defaultLoadPageIndex = defaultPageForIconName(m_iconNameString);
}

InSeasonViewController::~InSeasonViewController()
{
    deregisterForLocationUpdates();
    platform::NotificationCenter::defaultCenter()->removeObserver(this);
}

// An empty optional equals no text, so a missing icon name leads to Tropical, as does an unknown
// one.
int InSeasonViewController::defaultPageForIconName(const std::optional<std::string>& name)
{
    if (name == "InSeason Flu Tab Icon")
        return Flu;
    if (name == "InSeason Pollen Tab Icon")
        return Pollen;
    return Tropical;
}

void InSeasonViewController::viewDidLoad()
{
    NRVContentViewController::viewDidLoad();
    // The segments must stand before the default page is chosen, because loadDefaultPage tests the
    // page positions and the segment count set here.
    updateSegments();
    loadDefaultPage();
    std::weak_ptr<InSeasonViewController> weakSelf = weakAs<InSeasonViewController>();
    platform::NotificationCenter::defaultCenter()->addObserver(
        this, kUpdateSegmentNotification, [weakSelf](const platform::Notification&) {
            if (auto self = weakSelf.lock())
                self->updateSegments();
        });
}

void InSeasonViewController::viewWillAppear(bool animated)
{
    NRVContentViewController::viewWillAppear(animated);
    registerForLocationUpdates();
    // Forgetting the last slot lets the same slot be requested again on this appearance; otherwise
    // updateAdSlot would take it for a repeat and return.
    m_lastAdSlot.reset();
    // Each appearance goes back to the default page, even if another one was selected when the tab
    // was left.
    loadDefaultPage();
    if (auto slot = slotNameOfSelection(false))
        updateAdSlot(*slot);
    if (m_pollenViewController)
        m_pollenViewController->loadImages();
    if (m_fluViewController)
        m_fluViewController->loadFluReport();
    emitBeacon("inseason:displayed");
}

void InSeasonViewController::viewWillDisappear(bool animated)
{
    NRVContentViewController::viewWillDisappear(animated);
    deregisterForLocationUpdates();
}

void InSeasonViewController::viewDidUnload()
{
    NRVContentViewController::viewDidUnload();
    platform::NotificationCenter::defaultCenter()->removeObserver(this);
    // These flags tell whether a page's view is already in the content view, so they must fall
    // together with the views. A flag left true would keep the next view from being added.
    m_hurricaneLoaded = false;
    m_marineLoaded = false;
    m_marineView = nullptr;
    contentView = nullptr;
    sectionButtons = nullptr;
    m_stormDesk = nullptr;
    m_pollenViewController = nullptr;
    m_fluViewController = nullptr;
}

// The rows tie each section name to its page, and the order of rows doesn't set the order of
// segments, which follows the configured sections. The last member points to the position field,
// so loops can reset or refresh the positions without naming each page.
const std::array<InSeasonViewController::Page, 4>& InSeasonViewController::pages()
{
    static const std::array<Page, 4> table { {
        { "flu", "inseason.segment.flu", &InSeasonViewController::loadFluActivityPage, kFluSlot,
            &InSeasonViewController::m_fluPageIndex },
        { "pollen", "settings.cell.pollen", &InSeasonViewController::loadPollenPage, kPollenSlot,
            &InSeasonViewController::m_pollenPageIndex },
        { "tropical", "inseason.segment.tropical", &InSeasonViewController::loadTropicalPage, kTropicalSlot,
            &InSeasonViewController::m_tropicalPageIndex },
        { "marine", kMarineTitleKey, &InSeasonViewController::loadMarinePage, kMarineSlot,
            &InSeasonViewController::m_marinePageIndex },
    } };
    return table;
}

int InSeasonViewController::segmentOfTitle(const std::string& title) const
{
    int count = sectionButtons ? sectionButtons->numberOfSegments() : 0;
    for (int index = 0; index < count; ++index) {
        if (sectionButtons->titleForSegmentAtIndex(index) == title)
            return index;
    }
    return -1;
}

int InSeasonViewController::marineSegmentIndex() const
{
    // An unconfigured marine page gives -1 without a search; a configured one gives -1 as well
    // while its segment is out.
    if (m_marinePageIndex < 0)
        return -1;
    return segmentOfTitle(NRVMainBundle::localizedStringForKey(kMarineTitleKey, ""));
}

void InSeasonViewController::refreshPageIndexes()
{
    // The marine page keeps its configured position, where its segment goes back.
    for (const auto& page : pages()) {
        // Unconfigured pages stay at -1. With flu, marine, pollen and tropical configured at 0 to
        // 3, taking marine out moves pollen to 1 and tropical to 2, while marine keeps 1 as the
        // place to return to.
        if (page.index != &InSeasonViewController::m_marinePageIndex && this->*page.index >= 0)
            this->*page.index = segmentOfTitle(NRVMainBundle::localizedStringForKey(page.titleKey, ""));
    }
}

void InSeasonViewController::updateSegments()
{
    NRVContentViewController::updateSegments();
    for (const auto& section : sections())
        platform::logFormat("section name:%@", section ? section->sectionName().value_or("") : std::string());
    // Without sections the method stops before changing anything, so earlier segments, positions
    // and load methods stay in force.
    if (sections().empty()) {
        platform::logFormat("---> Error: tab %@ has no section", tabName());
        return;
    }

    std::map<std::string, LoadOperation> operations;
    std::vector<std::string> titles;
    for (const auto& page : pages())
        this->*page.index = -1;
    // Every section, marine included, takes its configured position. A section listed again is
    // ignored: a second segment of one page would leave the marine segment's count and position
    // out of step with the segments that stand.
    std::set<std::string> seen;
    int position = 0;
    for (const auto& section : sections()) {
        if (!section || !section->sectionName() || !seen.insert(*section->sectionName()).second)
            continue;
        for (const auto& page : pages()) {
            // The position grows only on a match, so a section name without a page leaves no gap:
            // flu, an unknown name, then pollen gives positions 0 and 1.
            if (section->sectionName() != page.sectionName)
                continue;
            auto title = NRVMainBundle::localizedStringForKey(page.titleKey, "");
            // The localized title is the key here and in segmentOfTitle, so two pages must not
            // share a title, or the later one would replace the earlier one's load method.
            operations[title] = page.load;
            titles.push_back(title);
            this->*page.index = position++;
        }
    }
    m_inseasonSections = std::move(operations);
    if (!sectionButtons)
        return;
    sectionButtons->removeAllSegments();
    for (size_t i = 0; i < titles.size(); ++i)
        sectionButtons->insertSegmentWithTitleAtIndexAnimated(titles[i], static_cast<int>(i), false);
}

void InSeasonViewController::loadDefaultPage()
{
    int count = sectionButtons ? sectionButtons->numberOfSegments() : 0;
    // A negative index clears the selection, and one past the last segment leaves the selection as
    // it was.
    auto select = [this](int index) {
        if (sectionButtons && index < sectionButtons->numberOfSegments())
            sectionButtons->setSelectedSegmentIndex(index < 0 ? platform::SegmentedControl::kNoSegment : index);
    };
    if (m_defaultLoadPageIndex == Tropical && m_tropicalPageIndex >= 0 && m_tropicalPageIndex < count) {
        select(m_tropicalPageIndex);
        loadTropicalPage();
    } else if (m_defaultLoadPageIndex == Flu && m_fluPageIndex >= 0 && m_fluPageIndex < count) {
        select(m_fluPageIndex);
        loadFluActivityPage();
    } else {
        // Pollen is the fallback for a default page that has no segment. It loads even when pollen
        // itself isn't configured; its position is then -1 and no segment is selected.
        select(m_pollenPageIndex);
        loadPollenPage();
    }
}

void InSeasonViewController::addPage(platform::View& view, double alpha)
{
    adjustSubView(view);
    // A page keeps filling the content area when the tab's size changes.
    view.setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    view.setAlpha(alpha);
    view.setHidden(false);
    if (contentView)
        contentView->addSubview(view.sharedAs<platform::View>());
}

// Views are compared by pointer, so a null argument hides every page. The block holds its own
// copies of the shared pointers, which keeps the views alive for as long as it needs them, and it
// doesn't use the controller.
void InSeasonViewController::showOnly(const std::shared_ptr<platform::View>& shown)
{
    std::vector<std::shared_ptr<platform::View>> pages;
    if (m_fluViewController)
        pages.push_back(m_fluViewController->view());
    if (m_pollenViewController)
        pages.push_back(m_pollenViewController->view());
    if (m_stormDesk)
        pages.push_back(m_stormDesk->pageView());
    if (m_marineView)
        pages.push_back(m_marineView);
    platform::View::animateWithDurationAnimations(kPageSwitchDuration, [pages, shown] {
        for (const auto& page : pages) {
            if (!page)
                continue;
            page->setAlpha(page == shown ? 1 : 0);
            page->setHidden(page != shown);
        }
    });
}

void InSeasonViewController::loadFluActivityPage()
{
    if (!m_fluViewController) {
        m_fluViewController = NRVBaseViewController::viewControllerFromNib<FluActivityViewController>();
        if (m_fluViewController && m_fluViewController->view()) {
            addPage(*m_fluViewController->view(), 1);
            // The page didn't exist when the place arrived, so it gets the stored one now. Later
            // changes reach it through its own listener, not through this controller's
            // locationDataChanged, which passes them on to the pollen and marine pages only.
            if (m_location)
                m_fluViewController->locationDataChanged(m_location);
        }
    }
    emitBeacon("inseason:flu-category-pressed");
    updateAdSlot(kFluSlot);
    showOnly(m_fluViewController ? m_fluViewController->view() : nullptr);
}

void InSeasonViewController::loadPollenPage()
{
    if (!m_pollenViewController) {
        m_pollenViewController = NRVBaseViewController::viewControllerFromNib<PollenViewController>();
        if (m_pollenViewController) {
            // The controller becomes a child before its view joins the content view.
            addChildViewController(m_pollenViewController);
            if (m_pollenViewController->view())
                addPage(*m_pollenViewController->view(), 1);
            if (m_location)
                m_pollenViewController->locationDataChanged(m_location);
        }
    }
    emitBeacon("inseason:pollen-category-pressed");
    updateAdSlot(kPollenSlot);
    showOnly(m_pollenViewController ? m_pollenViewController->view() : nullptr);
}

void InSeasonViewController::loadTropicalPage()
{
    if (!m_stormDesk)
        m_stormDesk = InSeasonStormPage::make();
    auto view = m_stormDesk ? m_stormDesk->pageView() : nullptr;
    // Added once and at alpha 0, so that showOnly can fade it in. If the view is null the flag
    // stays false and the next load tries again.
    if (view && !m_hurricaneLoaded) {
        addPage(*view, 0);
        m_hurricaneLoaded = true;
    }
    // Storm data is requested on every load of this page, not just the first.
    if (m_stormDesk)
        m_stormDesk->cacheStormDataByRegions();
    showOnly(view);
    emitBeacon("inseason:tropical:displayed");
    updateAdSlot(kTropicalSlot);
    emitBeacon("inseason:tropical-category-pressed");
}

void InSeasonViewController::loadMarinePage()
{
    if (!m_marineView) {
        m_marineView = NRVView::viewFromNIB<MarineView>();
        // A new marine view takes the stored place here; from then on locationDataChanged keeps it
        // up to date.
        if (m_marineView && m_location)
            m_marineView->updateForLocation(m_location);
    }
    if (m_marineView && !m_marineLoaded) {
        addPage(*m_marineView, 0);
        m_marineLoaded = true;
    }
    showOnly(m_marineView);
    emitBeacon("inseason:marine-category-pressed");
    updateAdSlot(kMarineSlot);
    emitBeacon("inseason:marine:displayed");
}

void InSeasonViewController::sectionButtonPressed() { performOperationOfSelection(); }

void InSeasonViewController::performOperationOfSelection()
{
    if (!sectionButtons)
        return;
    int selected = sectionButtons->selectedSegmentIndex();
    if (selected < 0 || selected >= sectionButtons->numberOfSegments())
        return;
    // Looking up by title rather than position keeps the right page even when the marine segment
    // has come or gone and shifted the others.
    auto found = m_inseasonSections.find(sectionButtons->titleForSegmentAtIndex(selected));
    if (found != m_inseasonSections.end())
        (this->*found->second)();
}

std::optional<std::string> InSeasonViewController::slotNameOfSelection(bool pollenWhenNone) const
{
    int selected = sectionButtons ? sectionButtons->selectedSegmentIndex() : platform::SegmentedControl::kNoSegment;
    // The page is the one of the selected segment's title: while the marine segment is out, the
    // page configured after it stands where the marine page is configured.
    if (selected >= 0 && selected < sectionButtons->numberOfSegments()) {
        auto found = m_inseasonSections.find(sectionButtons->titleForSegmentAtIndex(selected));
        for (const auto& page : pages()) {
            if (found != m_inseasonSections.end() && found->second == page.load)
                return page.slot;
        }
    }
    // With pollenWhenNone true the result always holds a value, which locationDataChanged relies
    // on when it dereferences it.
    if (pollenWhenNone)
        return kPollenSlot;
    return std::nullopt;
}

void InSeasonViewController::locationDataChanged(const std::shared_ptr<NRVLocation>& location)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // Stored first, because the load methods and updateAdSlot called below read m_location.
    m_location = location;
    if (m_marinePageIndex >= 0 && sectionButtons) {
        auto marine = location ? location->beachAndBoatForecast() : nullptr;
        bool valid = marine && marine->isValid();
        auto title = NRVMainBundle::localizedStringForKey(kMarineTitleKey, "");
        int shownAt = segmentOfTitle(title);
        if (valid && shownAt < 0) {
            // The configured position is capped at the segment count, so the index is at most one
            // past the last segment: position 3 among three segments appends.
            sectionButtons->insertSegmentWithTitleAtIndexAnimated(
                title, std::min(m_marinePageIndex, sectionButtons->numberOfSegments()), false);
            refreshPageIndexes();
        } else if (!valid && shownAt >= 0) {
            // Before the selected marine segment goes, the default page takes over, so that the
            // tab doesn't keep showing a page whose segment has left.
            if (sectionButtons->selectedSegmentIndex() == shownAt)
                loadDefaultPage();
            sectionButtons->removeSegmentAtIndexAnimated(segmentOfTitle(title), false);
            refreshPageIndexes();
        }
    }
    if (m_marineView)
        m_marineView->updateForLocation(location);
    if (m_pollenViewController)
        m_pollenViewController->locationDataChanged(location);
    auto slot = slotNameOfSelection(true);
    // Reloading the selected page also sets its ad slot, so the call after it is then a repeat
    // that returns early. It matters when no segment is selected: nothing is loaded and the pollen
    // slot is used.
    performOperationOfSelection();
    updateAdSlot(*slot);
}

void InSeasonViewController::updateAdSlot(const std::string& slotName)
{
    // Without a place the slot isn't recorded either, so the same name still goes through once a
    // place is known.
    if (!m_location || m_lastAdSlot == slotName)
        return;
    m_lastAdSlot = slotName;
    attemptToSetSlotNameRefreshAd(slotName, false);
    setDarkGlass(true);
}

void InSeasonViewController::adjustSubView(platform::View& view)
{
    // Without a content view the page gets an empty frame at the origin.
    auto size = contentView ? contentView->bounds().size : platform::Size {};
    view.setFrame(platform::Rect(0, 0, size.width, size.height));
}

void InSeasonViewController::registerForLocationUpdates()
{
    // The listener gets a weak reference to the tab; m_forwarder is what the matching stop call
    // below works on.
    SeasonalPageSupport::startListening(m_forwarder, weakAs<InSeasonViewController>());
}

void InSeasonViewController::deregisterForLocationUpdates() { SeasonalPageSupport::stopListening(m_forwarder); }
