#pragma once

#include <cstdint>
#include <memory>
#include <string>

class NRVLocation;

// The owner of saved-place cells, told when a cell's nickname field is entered and left.
class EditLocationNickNameDelegate {
public:
    virtual ~EditLocationNickNameDelegate() = default;
    virtual void setNickNameForLocation(const std::string& nickname,
        const std::shared_ptr<NRVLocation>&) = 0; // setNickName:ForLocation:
    virtual void nickNameFieldSelected(int64_t row) = 0; // nickNameFieldSelected:
};
