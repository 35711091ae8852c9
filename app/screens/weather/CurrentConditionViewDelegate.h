#pragma once

// The weather tab, as the current-conditions view tells it of its buttons.
class CurrentConditionViewDelegate {
public:
    virtual ~CurrentConditionViewDelegate() = default;

    // Optional: the view tells only a delegate that answers it.
    virtual bool respondsToDetailButtonPressed() const { return false; }
    virtual void detailButtonPressed() { }
    virtual void severeBadgePressed() = 0;
};
