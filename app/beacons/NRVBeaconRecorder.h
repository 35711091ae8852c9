#pragma once

#include <mutex>
#include <string>
#include <vector>

// Lists every beacon that fires while it lives, with the final addresses it requested, so a test
// of any screen or service can see which beacons its actions sent. Recorders nest: the newest one
// records. Nothing is kept while no recorder lives.
//
//   NRVBeaconRecorder beacons;
//   ... the code under test emits beacons ...
//   EXPECT_EQ(beacons.names(), (std::vector<std::string> { "tab-selected:weather" }));
class NRVBeaconRecorder {
public:
    struct Firing {
        std::string name;
        std::vector<std::string> addresses;
    };

    NRVBeaconRecorder();
    ~NRVBeaconRecorder();
    NRVBeaconRecorder(const NRVBeaconRecorder&) = delete;
    NRVBeaconRecorder& operator=(const NRVBeaconRecorder&) = delete;

    std::vector<Firing> firings() const;
    std::vector<std::string> names() const;
    // Every address of every firing, in the order requested.
    std::vector<std::string> addresses() const;
    size_t countOf(const std::string& name) const;
    void clear();

    // Called by the beacon service for every beacon that fires.
    static void recordFiring(const std::string& name, const std::vector<std::string>& addresses);

private:
    mutable std::mutex m_lock;
    std::vector<Firing> m_firings;
    NRVBeaconRecorder* m_previous { nullptr };
};
