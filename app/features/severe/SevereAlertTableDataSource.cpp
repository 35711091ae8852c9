/*
 * Supplies the alert list's rows from m_localAlerts: the table asks for the count, then for a cell
 * per row, and each cell gets its alert, title and background. The title helper is shared with the
 * detail view and the share sheet, so all three word an alert alike.
 */
#include "app/features/severe/SevereAlertTableDataSource.h"

#include "app/data/NRVSevereWeather.h"
#include "app/features/severe/SevereAlertCell.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

const char* SevereAlertTableDataSource::backgroundImageNameForRow(int row, int rowCount)
{
    // With three rows, row 2 gets the bottom image; a single row is also the last one.
    return row == rowCount - 1 ? kLastCellBackground : kCellBackground;
}

std::string SevereAlertTableDataSource::titleForAlert(const NRVSevereWeather& alert)
{
    return platform::format("%@ for %@", alert.shortDescription().value_or(std::string()),
        alert.areaName().value_or(std::string()));
}

int SevereAlertTableDataSource::tableViewNumberOfRowsInSection(platform::TableView&, int)
{
    int count = int(m_localAlerts.size());
    platform::logFormat("table row count %d", count);
    return count;
}

std::shared_ptr<platform::TableViewCell> SevereAlertTableDataSource::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& indexPath)
{
    auto cell = NRVTableViewCell::cellFromTableView<SevereAlertCell>(&table);
    if (!cell)
        cell = std::make_shared<SevereAlertCell>();
    int row = indexPath.row;
    // A row outside the list gives a null alert and so a blank cell instead of a bad read.
    auto alert = row >= 0 && size_t(row) < m_localAlerts.size() ? m_localAlerts[size_t(row)] : nullptr;
    cell->initWithAlert(alert);
    // Written even without an alert, because a cell obtained from the table may still carry an
    // earlier row's text.
    if (cell->alertLabel)
        cell->alertLabel->setText(alert ? titleForAlert(*alert) : std::string());
    auto background = std::make_shared<platform::ImageView>(
        platform::Image::imageNamed(backgroundImageNameForRow(row, int(m_localAlerts.size()))));
    background->setAccessibilityIdentifier(backgroundImageNameForRow(row, int(m_localAlerts.size())));
    cell->setBackgroundView(background);
    return cell;
}
