/*
 * Builds a plain white screen showing the site's address, presents it over the parent, and
 * remembers the details of that presentation in one static slot that tests can read and clear.
 */
#include "platform/ui/FeedbackForum.h"

#include "platform/base/Log.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace platform {

namespace {

// Returns a reference to the slot itself, so callers assign and reset through it. It is empty
// until the first presentation.
std::optional<FeedbackForum::Presentation>& last()
{
    static std::optional<FeedbackForum::Presentation> presentation;
    return presentation;
}

} // namespace

void FeedbackForum::presentFeedbackForumModallyForParent(const std::shared_ptr<ViewController>& parent,
    const std::string& site, const std::string& key, const std::string& secret)
{
    if (!parent)
        return;
    // Only whether a secret was given is kept. Without a parent this point is not reached, so the
    // previous record stays.
    last() = Presentation { parent->className(), site, key, !secret.empty() };
    logFormat("Feedback forum: %@ with key %@", site, key);
    auto forum = std::make_shared<ViewController>();
    auto view = std::make_shared<View>(Rect { 0, 0, 320, 480 });
    view->setBackgroundColor(Color::whiteColor());
    view->setAccessibilityIdentifier("feedbackForum");
    auto label = std::make_shared<Label>(Rect { 20, 40, 280, 60 });
    label->setText(site);
    label->setNumberOfLines(0);
    view->addSubview(label);
    forum->setView(view);
    parent->presentViewControllerAnimatedCompletion(forum, true);
}

std::optional<FeedbackForum::Presentation> FeedbackForum::lastPresentation() { return last(); }

void FeedbackForum::resetForTesting() { last().reset(); }

} // namespace platform
