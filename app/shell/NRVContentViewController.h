#pragma once

#include "app/shell/NRVBaseContentViewController.h"

#include <memory>
#include <string>
#include <vector>

class NRVConfigurableApplicationSection;

// The base of the four tab screens. The root finds a tab by its `tabName` ("weather", "maps",
// "video", "inseason"), which also names the configured tab whose sections the screen takes.
class NRVContentViewController : public NRVBaseContentViewController {
    PLATFORM_OBJECT(NRVContentViewController, NRVBaseContentViewController)
public:
    using Sections = std::vector<std::shared_ptr<NRVConfigurableApplicationSection>>;

    using NRVBaseContentViewController::NRVBaseContentViewController;

    virtual std::string checkpointName() const { return "ContentView Checkpoint"; }
    virtual std::string tabName() const { return "Tab Name"; }

    // The dark glass of the root's shared weather background; off without a root or background.
    bool darkGlass() const;
    void setDarkGlass(bool); // setDarkGlass:

    // Takes the sections of the last configured tab titled `tabName` that has any; keeps the
    // present sections when there is none.
    void updateSegments();

    bool isAdEnabled() const { return false; }
    const std::shared_ptr<platform::View>& replacementHeaderView() const { return m_replacementHeaderView; }
    void setReplacementHeaderView(std::shared_ptr<platform::View> view) { m_replacementHeaderView = std::move(view); }
    const Sections& sections() const { return m_sections; }
    void setSections(Sections sections) { m_sections = std::move(sections); }

private:
    std::shared_ptr<platform::View> m_replacementHeaderView;
    Sections m_sections;
};
