#pragma once

#include <memory>
#include <string>
#include <vector>

class NRVTweet;

// Receives what the social-feed client finds. Both operations are optional.
class TwitterDatasourceDelegate {
public:
    virtual ~TwitterDatasourceDelegate() = default;
    // The social service's identifier of the place last asked for.
    virtual void placeIdUpdated(const std::string&) { } // placeIdUpdated:
    // The posts of a timeline request, possibly none, with the user name that was asked for.
    virtual void tweetsReceivedForUser(const std::vector<std::shared_ptr<NRVTweet>>&, const std::string&) {
    } // tweetsReceived:forUser:
};
