/*
 * Drives the application's screens the way a user would, giving a tour the steps it is built from:
 * switching tabs, tapping, searching for a place, and opening and closing popups. Actions go
 * through the screen driver or the root controller, and a bounded wait then polls the root's state
 * until the result shows. A required wait that runs out clears a shared success flag that nothing
 * here sets again, so a tour can carry on and still report failure at the end. The current place
 * is remembered at construction, and finishing closes popups, restores that place and returns to
 * the first tab, in that order.
 */
#include "app/tour/NRVTourGuide.h"

#include "app/data/NRVLocation.h"
#include "app/data/NRVLocationIdentity.h"
#include "app/data/NRVLocationManager.h"
#include "app/shell/NRVContentViewController.h"
#include "app/shell/NRVMasterViewController.h"
#include "app/shell/NRVViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

#include <algorithm>

namespace {

// How many letters of a place's name the search types.
constexpr size_t kSearchLetters = 3;
// A screen that has just opened ignores taps that would close it for a moment.
constexpr double kDismissalGuardWait = 1.1;

// Builds a bare identity from a location key. The country is fixed to US, so the key has to belong
// to a place there.
std::shared_ptr<NRVLocationIdentity> placeWithKey(const std::string& key)
{
    auto place = std::make_shared<NRVLocationIdentity>();
    place->setType(NRVLocationIdentity::kTypeLocationId);
    place->setKey(key);
    place->setCountryCode(std::string("US"));
    return place;
}

} // namespace

// The start place is read here, before any step can change it, because restoreCurrentPlace() later
// goes back to it.
NRVTourGuide::NRVTourGuide(NRVScreenshotTourContext& context)
    : m_context(context)
    , m_startPlace(NRVLocationManager::sharedInstance()->currentLocation())
{
    // Each tour is a step of its own.
    if (m_context.beginStage)
        m_context.beginStage();
}

// For waits the tour depends on: running out marks the whole tour failed, even if the caller
// ignores the answer.
bool NRVTourGuide::waitFor(
    const std::string& what, const std::function<bool()>& condition, const std::vector<platform::Progress::ActivityId>& work)
{
    bool isMet = m_context.waitFor(what, condition, work);
    if (!isMet)
        m_succeeded = false;
    return isMet;
}

// For content the tour can do without: running out is noted as missing content and leaves
// m_succeeded alone.
bool NRVTourGuide::waitForContent(const std::string& what, const std::function<bool()>& condition)
{
    bool isMet = m_context.waitFor(what, condition, {});
    if (!isMet)
        contentMissing(what);
    return isMet;
}

std::shared_ptr<NRVContentViewController> NRVTourGuide::showTab(const std::string& tabName)
{
    auto& root = *m_context.root;
    step("showing the " + tabName + " tab");
    if (!root.displayViewControllerByName(tabName)) {
        step("the root has no " + tabName + " tab");
        m_succeeded = false;
        return nullptr;
    }
    // The root accepting the request is not enough; the wait holds until its current controller
    // reports the tab's name. The null check covers a moment without a controller.
    if (!waitFor("the " + tabName + " tab", [&root, tabName] {
            return root.viewController() && root.viewController()->tabName() == tabName;
        }))
        return nullptr;
    return root.viewController();
}

// The weather tab is recognised by position, as the first of the root's controllers, not by name.
bool NRVTourGuide::backToWeather()
{
    auto& root = *m_context.root;
    auto isOnWeather = [&root] {
        auto& tabs = root.viewControllers();
        return !tabs.empty() && root.viewController() == tabs.front();
    };
    if (isOnWeather())
        return true;
    step("back to the weather tab");
    // tap() only logs a failure, so the fallback can switch tabs directly without failing the
    // tour.
    if (!tap(root.backButton, "the back button"))
        root.displayDefaultViewController();
    return waitFor("the weather tab again", isOnWeather);
}

// Depth-first search that tests a view before its subviews and returns the first match. A hidden
// view ends its whole branch, so a match inside it is never returned; a null view gives null.
std::shared_ptr<platform::View> NRVTourGuide::findInside(
    const std::shared_ptr<platform::View>& view, const std::string& identifier)
{
    if (!view || view->isHidden())
        return nullptr;
    if (view->accessibilityIdentifier() == identifier)
        return view;
    for (const auto& subview : view->subviews()) {
        if (auto found = findInside(subview, identifier))
            return found;
    }
    return nullptr;
}

// Leaves m_succeeded untouched when the tap fails: the caller decides whether that is fatal or has
// another way on.
bool NRVTourGuide::tap(const std::shared_ptr<platform::View>& view, const std::string& what)
{
    if (view && m_context.driver.tapView(view)) {
        step("tapped " + what);
        return true;
    }
    step("could not tap " + what);
    return false;
}

bool NRVTourGuide::tapSegment(platform::SegmentedControl& control, int index, const std::string& what)
{
    if (index < 0 || index >= control.numberOfSegments()) {
        step("no segment for " + what);
        return false;
    }
    // A segment is not tapped as a view but by the middle of its rectangle, converted out of the
    // control's own coordinates. An origin x of 100 and a width of 60 give a tap at x 130.
    auto segment = control.convertRectToView(control.rectForSegmentAtIndex(index), nullptr);
    if (!m_context.driver.tapAtPoint(
            { segment.origin.x + segment.size.width / 2, segment.origin.y + segment.size.height / 2 })) {
        step("could not tap the segment " + what);
        return false;
    }
    step("tapped the segment " + what);
    return true;
}

bool NRVTourGuide::tapRow(
    const std::shared_ptr<platform::TableView>& table, const platform::IndexPath& path, const std::string& what)
{
    // The section is checked before its rows are counted, so a missing section is never asked for
    // rows. Row 2 needs at least three rows. A null table keeps the condition false until the
    // limit passes.
    if (!waitFor(what, [&] {
            return table && path.section < table->numberOfSections()
                && path.row < table->numberOfRowsInSection(path.section);
        }))
        return false;
    // Scrolling comes first so that the row's cell is on screen when it is fetched and tapped.
    m_context.driver.scrollTableToRow(table, path);
    return tap(table->cellForRowAtIndexPath(path), what);
}

std::shared_ptr<NRVViewController> NRVTourGuide::waitForPopup(const std::string& what, const char* className)
{
    auto& root = *m_context.root;
    auto newest = [&root, className]() -> std::shared_ptr<NRVViewController> {
        auto& popups = root.popupViewControllers();
        // Dismissed popups can still be in the list while they leave, so the list must be longer
        // than their count. With one popup listed and one dismissed, 1 <= 1 and there is no popup
        // to return.
        if (popups.empty() || popups.size() <= root.numberOfDismissedPopupViews())
            return nullptr;
        auto popup = popups.back();
        return popup->className() == className ? popup : nullptr;
    };
    if (!waitFor(what, [&] { return newest() != nullptr; }))
        return nullptr;
    m_context.settle(NRVMasterViewController::kPopupSlideDuration);
    // Looked up again after the slide, so the answer is null if the popup went away meanwhile.
    return newest();
}

// Makes at most the given number of taps, yet succeeds only once the list is empty. With two
// popups listed and one tap allowed, both must still be gone before the wait runs out.
bool NRVTourGuide::closePopups(const std::string& closeIdentifier, int taps)
{
    auto& root = *m_context.root;
    for (int tapCount = 0; tapCount < taps && !root.popupViewControllers().empty(); ++tapCount) {
        auto popup = root.popupViewControllers().back();
        if (!tap(findInside(popup->view(), closeIdentifier), "the popup's " + closeIdentifier))
            root.dismissPopup();
        // Lets the slide end before the next pass reads the list again.
        m_context.settle(NRVMasterViewController::kPopupSlideDuration);
    }
    return waitFor("the popups to close", [&root] { return root.popupViewControllers().empty(); });
}

// A matching key alone does not count; the root's location must also have a creation date, which
// the waits here take as the sign that its data has arrived.
bool NRVTourGuide::rootShowsPlace(const std::string& key) const
{
    auto location = m_context.root->currentLocation();
    return location && location->key() == std::optional<std::string>(key) && location->creationDate();
}

bool NRVTourGuide::makePlaceCurrent(const std::string& key)
{
    step("making " + key + " the current place");
    // The change is made in the location manager, while the wait watches the root, so success
    // means the change has reached the screen.
    NRVLocationManager::sharedInstance()->setCurrentLocation(placeWithKey(key));
    return waitFor("the data of " + key, [this, key] { return rootShowsPlace(key); });
}

bool NRVTourGuide::searchForPlace(const std::string& name, const std::string& key)
{
    auto& driver = m_context.driver;
    step("searching for " + name);
    if (!tap(driver.findViewByIdentifier("searchButton"), "the header's search button"))
        return m_succeeded = false;
    std::shared_ptr<platform::TextField> field;
    if (!waitFor("the search field", [&] {
            return (field = std::dynamic_pointer_cast<platform::TextField>(driver.findViewByIdentifier("searchField")))
                != nullptr;
        }))
        return false;
    m_context.settle(kDismissalGuardWait);
    // Only the start of the name is typed, so "Denver" is entered as "Den"; the full name is then
    // used to pick the row.
    if (!driver.typeIntoTextField(field, name.substr(0, kSearchLetters))) {
        step("the search field took no text");
        return m_succeeded = false;
    }
    auto results = std::dynamic_pointer_cast<platform::TableView>(driver.findViewByIdentifier("searchResults"));
    std::shared_ptr<platform::TableViewCell> row;
    if (!waitFor("the search result " + name, [&] {
            if (!results)
                return false;
            // Only visible rows are looked at, and the first whose text starts with the name wins:
            // "Denver" matches "Denver, CO". The cell is kept in row for the tap below.
            for (auto& path : results->indexPathsForVisibleRows()) {
                auto cell = results->cellForRowAtIndexPath(path);
                if (cell && cell->textLabel()->text().starts_with(name))
                    return (row = cell) != nullptr;
            }
            return false;
        }))
        return false;
    if (!tap(row, "the search result " + name))
        return m_succeeded = false;
    auto searchShown = [&driver] { return driver.findViewByIdentifier("searchScreen") != nullptr; };
    // A place that is not saved is offered to be saved; the saved places stay as they were.
    if (!waitFor("the offer to save the place or the search to close",
            [&] { return !platform::AlertView::visibleAlerts().empty() || !searchShown(); }))
        return false;
    if (!platform::AlertView::visibleAlerts().empty()) {
        if (!driver.answerAlert(0)) {
            step("the offer to save the place could not be answered");
            return m_succeeded = false;
        }
        step("answered no to saving " + name);
    }
    auto& root = *m_context.root;
    // Requires the search gone, the place's data present and the header label both naming the
    // place and fully opaque, so a label still fading does not pass.
    if (!waitFor("the header to name " + name, [&] {
            return !searchShown() && rootShowsPlace(key) && root.locationLabel
                && root.locationLabel->text().starts_with(name) && root.locationLabel->alpha() == 1;
        }))
        return false;
    m_context.settle(NRVMasterViewController::kHeaderFadeInDuration + NRVMasterViewController::kHeaderFadeOutDuration);
    return true;
}

bool NRVTourGuide::restoreCurrentPlace()
{
    // Without a start place or a key for it there is nothing to go back to, which counts as
    // success.
    if (!m_startPlace || !m_startPlace->key())
        return true;
    auto key = *m_startPlace->key();
    if (rootShowsPlace(key))
        return true;
    step("making " + key + " the current place again");
    NRVLocationManager::sharedInstance()->setCurrentLocation(m_startPlace);
    return waitFor("the data of " + key, [this, key] { return rootShowsPlace(key); });
}

bool NRVTourGuide::finish()
{
    auto& root = *m_context.root;
    if (!root.popupViewControllers().empty()) {
        // Counts only popups not yet dismissed, so those already on their way out are not
        // dismissed twice. The wait below then lets the list empty.
        while (root.popupViewControllers().size() > root.numberOfDismissedPopupViews())
            root.dismissPopup();
        waitFor("the popups to close", [&root] { return root.popupViewControllers().empty(); });
    }
    // The answers of these steps are not needed here: a wait that runs out inside them has already
    // cleared m_succeeded.
    restoreCurrentPlace();
    backToWeather();
    return m_succeeded;
}
