/*
 * Names this library's views, bar items and view controllers one after another as template
 * arguments of ensureClassRegistered, each with its base class. Naming them is what makes this
 * function refer to their code. The work is done at most once per process, however often the
 * function is called.
 */
#include "platform/ui/ScreenClasses.h"

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

#include <mutex>

namespace platform {

void registerScreenClasses()
{
    // Later calls return at once. A call made on another thread while the list is still being
    // worked through waits until it is complete, so no caller goes on with half of it.
    static std::once_flag once;
    std::call_once(once, [] {
        // Each base that the list itself registers stands above the classes derived from it, so
        // Control comes before Button. Keep that order when adding a class.
        ensureClassRegistered<Control, View>();
        ensureClassRegistered<Button, Control>();
        ensureClassRegistered<SegmentedControl, Control>();
        ensureClassRegistered<Switch, Control>();
        ensureClassRegistered<Slider, Control>();
        ensureClassRegistered<PageControl, Control>();
        ensureClassRegistered<RefreshControl, Control>();
        ensureClassRegistered<TextField, Control>();
        ensureClassRegistered<ActivityIndicatorView, View>();
        ensureClassRegistered<ProgressView, View>();
        ensureClassRegistered<ScrollView, View>();
        // ScrollView has its own line just above, ahead of the two classes that build on it.
        ensureClassRegistered<TextView, ScrollView>();
        ensureClassRegistered<TableView, ScrollView>();
        ensureClassRegistered<TableViewCell, View>();
        ensureClassRegistered<WebView, View>();
        ensureClassRegistered<NavigationBar, View>();
        ensureClassRegistered<NavigationItem, Object>();
        ensureClassRegistered<BarButtonItem, Object>();
        ensureClassRegistered<Toolbar, View>();
        ensureClassRegistered<ViewController, Responder>();
        ensureClassRegistered<NavigationController, ViewController>();
        ensureClassRegistered<TableViewController, ViewController>();
        ensureClassRegistered<Window, View>();
    });
}

} // namespace platform
