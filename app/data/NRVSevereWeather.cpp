/*
 * Saves, restores and looks up a severe weather alert, and builds its display text. One field
 * table serves encoding, decoding and look-up by property name, with the base class called for its
 * own share each time. The display text is put together afresh from the area name, headline and
 * alert text on each call, so it follows the fields without being kept in step by hand.
 */
#include "app/data/NRVSevereWeather.h"

#include "app/data/NRVArchiveCoding.h"
#include "platform/base/Log.h"
#include "platform/base/TextReplacing.h"

std::span<const NRVArchiveField<NRVSevereWeather>> NRVSevereWeather::archiveFields()
{
    // Static because the returned span only points at the array; a plain local would be gone once
    // the function returns.
    static const NRVArchiveField<NRVSevereWeather> fields[] = {
        archiveField("areaId", "severeAreaId", &NRVSevereWeather::m_areaId),
        archiveField("areaName", "severeAreaName", &NRVSevereWeather::m_areaName),
        archiveField("issueOffice", "severeIssueOffice", &NRVSevereWeather::m_issueOffice),
        archiveField("endTime", "severeEndTime", &NRVSevereWeather::m_endTime),
        archiveField("etn", "severeEtn", &NRVSevereWeather::m_etn),
        archiveField("severity", "severeSeverity", &NRVSevereWeather::m_severity),
        archiveField("significance", "severeSignificance", &NRVSevereWeather::m_significance),
        archiveField("headline", "severeHeadline", &NRVSevereWeather::m_headline),
        archiveField("shortDescription", "severeShortDescription", &NRVSevereWeather::m_shortDescription),
        archiveField("textId", "severeTextId", &NRVSevereWeather::m_textId),
        archiveField("text", "severeText", &NRVSevereWeather::m_text),
        lookUpField("phenomenaCode", &NRVSevereWeather::m_phenomenaCode),
    };
    return fields;
}

void NRVSevereWeather::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    NRVDataObject::encodeWithCoder(coder);
    encodeArchiveFields(*this, archiveFields(), coder);
    // Written for readers of the file; decoding builds the display form again from the fields.
    NRVArchiveCoding<std::optional<std::string>>::encode(coder, "severeFormattedText", formattedText());
}

void NRVSevereWeather::initWithCoder(platform::KeyedUnarchiver& coder)
{
    NRVDataObject::initWithCoder(coder);
    decodeArchiveFields(*this, archiveFields(), coder);
}

std::optional<platform::Value> NRVSevereWeather::valueForDefinedKey(std::string_view property) const
{
    // This class's table is asked first, so its entry wins if the base knows the same name.
    if (auto value = lookUpArchiveField(*this, archiveFields(), property))
        return value;
    return NRVDataObject::valueForDefinedKey(property);
}

namespace {

std::string trimSpacesAndTabs(std::string_view piece)
{
    // A piece of nothing but blanks has no first character to keep and gives an empty string. For
    // " Flood\t", first is 1 and last is 5, so five characters are kept. Line breaks are not
    // trimmed.
    size_t first = piece.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    size_t last = piece.find_last_not_of(" \t");
    return std::string(piece.substr(first, last - first + 1));
}

} // namespace

std::string NRVSevereWeather::formattedText() const
{
    std::string body;
    if (m_text) {
        std::string_view text = *m_text;
        size_t start = 0;
        // Each "..." ends a paragraph: "Flood... Move" becomes "Flood\n\nMove\n\n". The last
        // piece, which has no separator after it, is added before the loop stops.
        while (true) {
            size_t separator = text.find("...", start);
            auto piece
                = text.substr(start, separator == std::string_view::npos ? std::string_view::npos : separator - start);
            body += platform::format("%@\n\n", trimSpacesAndTabs(piece));
            if (separator == std::string_view::npos)
                break;
            // With text ending in "...", start equals the length, which substr still accepts; the
            // final piece is then empty and adds just two newlines.
            start = separator + 3;
        }
    }
    if (body.empty()) {
        // Only an alert without any text gets here; the body stays empty rather than showing a
        // placeholder for the missing text.
        platform::logFormat("Could not divide up alert string: %@", textArg(m_text));
    }
    // A missing area name or headline shows as nothing rather than as a placeholder word.
    std::string joined = platform::format("%@\n%@\n\n%@", m_areaName.value_or(""), m_headline.value_or(""), body);
    // Runs on the joined string, so the area name and headline are changed too. "&&" goes first,
    // then each "* " becomes a line break: "* WHAT" turns into "\nWHAT".
    return platform::stringByReplacingOccurrences(platform::stringByReplacingOccurrences(joined, "&&", ""), "* ", "\n");
}
