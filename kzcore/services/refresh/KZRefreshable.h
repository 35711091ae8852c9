#pragma once

// Anything a refresh rule can keep current: the rule calls `refresh` on each tick that is due.
class KZRefreshable {
public:
    virtual ~KZRefreshable() = default;
    virtual void refresh() = 0;
};
