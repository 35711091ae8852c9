#include "app/screens/settings/LocationCellView.h"

#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVLocation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

LocationCellView::LocationCellView()
{
    registerOutlet("weatherImageView", weatherImageView);
    registerOutlet("temperatureLabel", temperatureLabel);
    registerOutlet("citySTLabel", citySTLabel);
    registerOutlet("weatherImageBackground", weatherImageBackground);
    registerOutlet("nickNameTextField", nickNameTextField);
    registerOutlet("otherCitySTLabel", otherCitySTLabel);
}

void LocationCellView::clearPlace()
{
    m_location = nullptr;
    m_place = nullptr;
    if (otherCitySTLabel)
        otherCitySTLabel->setText("");
    if (nickNameTextField)
        nickNameTextField->setText("");
}

void LocationCellView::prepareForReuse()
{
    NRVTableViewCell::prepareForReuse();
    // A reused cell must not show, or take nicknames for, the place of the row it showed before.
    clearPlace();
}

void LocationCellView::setDataForLocation(const std::shared_ptr<platform::Object>& place, bool)
{
    clearPlace();
    m_place = std::dynamic_pointer_cast<NRVLocationIdentity>(place);
    if (nickNameTextField)
        nickNameTextField->setText(m_place ? m_place->nickname().value_or("") : "");
    // Exactly a place record: a bare identity has no name to show yet.
    if (!place || place->className() != NRVLocation::staticClassName())
        return;
    m_location = std::static_pointer_cast<NRVLocation>(place);
    if (otherCitySTLabel)
        otherCitySTLabel->setText(m_location->displayName());
}

void LocationCellView::textFieldDidBeginEditing(platform::TextField&)
{
    if (auto delegate = this->delegate())
        delegate->nickNameFieldSelected(m_index);
}

void LocationCellView::reportNickname(platform::TextField& field)
{
    if (auto delegate = this->delegate())
        delegate->setNickNameForLocation(field.text(), m_place);
}

bool LocationCellView::textFieldShouldEndEditing(platform::TextField& field)
{
    reportNickname(field);
    NRVBeaconService::sharedInstance()->emitBeacon("settings:edit:set-nickname");
    // The field is already giving up the keyboard: resigning again here would ask this again.
    return true;
}

bool LocationCellView::textFieldShouldReturn(platform::TextField& field)
{
    reportNickname(field);
    field.resignFirstResponder();
    return true;
}
