#pragma once

#include <string>

// The owner that hears what a firing beacon has to say. Both operations are optional; the default
// does nothing. They run on the thread that emitted the beacon, or on the main thread for a beacon
// held until the configuration was loaded.
class NRVBeaconServiceDelegate {
public:
    virtual ~NRVBeaconServiceDelegate() = default;

    // The beacon's configured log text, tokens left as written.
    virtual void logMessage(const std::string&) { } // logMessage:
    // The beacon's configured alert text. It comes from a downloaded document: show it as plain
    // text only, never as markup or a link.
    virtual void showAlertWithMessage(const std::string&) { } // showAlertWithMessage:
};
