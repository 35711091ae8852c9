#pragma once

// Told by the splash screen once every application service is ready.
class SplashScreenDelegate {
public:
    virtual ~SplashScreenDelegate() = default;
    virtual void splashScreenComplete() = 0;
};
