#pragma once

#include "app/data/ApplicationCacheLocationChangedDelegate.h"
#include "platform/base/Object.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NRVLocation;
class NRVLocationIdentity;

// The program's main job while it has no screens: it listens, as the weather tab will, for the
// current place and every favourite, and writes each place's weather out as the location-data
// cache delivers it: at once from the cache file when there is one, and again when a newer record
// arrives that prints differently. It is done when every place it watches has data younger than the
// stale age.
class NRVWeatherWatch : public platform::Object, public ApplicationCacheLocationChangedDelegate {
    PLATFORM_OBJECT(NRVWeatherWatch, platform::Object)
public:
    using Output = std::function<void(const std::string&)>;

    static std::shared_ptr<NRVWeatherWatch> create(Output);

    explicit NRVWeatherWatch(Output = {});
    ~NRVWeatherWatch() override;

    // Registers with the location-data cache for the current place and every favourite. Must run
    // on the main thread; the cache's deliveries arrive there.
    void start();
    void stop();

    void locationDataChanged(const std::shared_ptr<NRVLocation>&) override;

    // The places watched, by `identifierAsString`.
    std::vector<std::string> watchedPlaces() const;
    bool isComplete() const;
    // Why the job is not done: one line per place without current data, with the last error fired.
    std::string describeMissingData() const;

private:
    Output m_output;
    std::vector<std::shared_ptr<NRVLocationIdentity>> m_places;
    std::map<std::string, std::shared_ptr<NRVLocation>> m_latest;
    // What was last printed for each place.
    std::map<std::string, std::string> m_printed;
    std::optional<std::string> m_lastError;
    bool m_isListening { false };
};
