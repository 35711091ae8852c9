#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

class ViewController;

// The feedback-forum kit: presents the forum of a site modally over a parent screen, signed in
// with the forum's consumer key and secret. Here the forum screen shows the site's address; the
// last presentation is kept for tests and the command line, without the secret.
class FeedbackForum {
public:
    struct Presentation {
        std::string parentClassName;
        std::string site;
        std::string key;
        bool hadSecret { false };
    };

    static void presentFeedbackForumModallyForParent(const std::shared_ptr<ViewController>& parent,
        const std::string& site, const std::string& key,
        const std::string& secret); // presentUserVoiceModalViewControllerForParent:andSite:andKey:andSecret:
    static std::optional<Presentation> lastPresentation();
    static void resetForTesting();
};

} // namespace platform
