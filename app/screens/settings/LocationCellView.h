#pragma once

#include "app/screens/settings/EditLocationNickNameDelegate.h"
#include "app/shell/NRVTableViewCell.h"
#include "platform/ui/TextFieldDelegate.h"

#include <cstdint>
#include <memory>

class NRVLocation;
class NRVLocationIdentity;

namespace platform {
class ImageView;
class Label;
class Object;
class TextField;
}

// A saved place in the settings list: its name and a field to give it a nickname in place.
class LocationCellView : public NRVTableViewCell, public platform::TextFieldDelegate {
    PLATFORM_OBJECT(LocationCellView, NRVTableViewCell)
public:
    LocationCellView();

    // Shows a full place record; a bare identity shows no name until its record arrives, but nicknames
    // typed meanwhile still go to that place. The nickname field shows the place's nickname when it
    // is known. The edit flag is unused.
    void setDataForLocation(const std::shared_ptr<platform::Object>& place, bool edit); // setDataForLocation:edit:
    void prepareForReuse() override;

    const std::shared_ptr<NRVLocation>& location() const { return m_location; }
    // The row's own place, record or bare identity.
    const std::shared_ptr<NRVLocationIdentity>& place() const { return m_place; }
    std::shared_ptr<EditLocationNickNameDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<EditLocationNickNameDelegate> delegate) { m_delegate = std::move(delegate); }
    int64_t index() const { return m_index; }
    void setIndex(int64_t index) { m_index = index; }

    void textFieldDidBeginEditing(platform::TextField&) override;
    bool textFieldShouldEndEditing(platform::TextField&) override;
    bool textFieldShouldReturn(platform::TextField&) override;

    // Outlets.
    std::shared_ptr<platform::ImageView> weatherImageView;
    std::shared_ptr<platform::Label> temperatureLabel;
    std::shared_ptr<platform::Label> citySTLabel;
    std::shared_ptr<platform::ImageView> weatherImageBackground;
    std::shared_ptr<platform::TextField> nickNameTextField;
    std::shared_ptr<platform::Label> otherCitySTLabel;

private:
    void reportNickname(platform::TextField&);

    void clearPlace();

    std::shared_ptr<NRVLocation> m_location;
    std::shared_ptr<NRVLocationIdentity> m_place;
    std::weak_ptr<EditLocationNickNameDelegate> m_delegate;
    int64_t m_index { 0 };
};
