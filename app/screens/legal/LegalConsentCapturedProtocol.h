#pragma once

// Told once the user has agreed to the legal terms (the application delegate adopts it).
class LegalConsentCapturedProtocol {
public:
    virtual ~LegalConsentCapturedProtocol() = default;
    virtual void legalConsentComplete() = 0;
};
