#pragma once

#include <string>

// The texts of the review question. Each answers a format with one "%@", which receives the
// application's display name.
class KZReviewSolicitationServiceStringProvider {
public:
    virtual ~KZReviewSolicitationServiceStringProvider() = default;
    virtual std::string appReviewTitleFormat() = 0;
    virtual std::string appReviewMessageFormat() = 0;
    // The decline answer, button 0.
    virtual std::string appReviewCancelButtonFormat() = 0;
    // Button 1.
    virtual std::string appReviewRateButtonFormat() = 0;
    // Button 2.
    virtual std::string appReviewRemindMeLaterButtonFormat() = 0;
};
