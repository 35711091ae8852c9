#pragma once

#include <cstdint>
#include <memory>
#include <string>

class NRVLocationIdentity;

// The owner of saved-place cells, told when a cell's nickname field is entered and left. The place
// is the row's own: its full record once that has arrived, its bare identity until then.
class EditLocationNickNameDelegate {
public:
    virtual ~EditLocationNickNameDelegate() = default;
    virtual void setNickNameForLocation(const std::string& nickname,
        const std::shared_ptr<NRVLocationIdentity>&) = 0; // setNickName:ForLocation:
    virtual void nickNameFieldSelected(int64_t row) = 0; // nickNameFieldSelected:
};
