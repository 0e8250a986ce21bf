#pragma once
// TreeNodeData<T>: client data that names a unit and a board in the window's requests (unit_dialog_requests.h),
// holding one value by copy. BoardRow: what a board row of the tree stands for, its unit and its slot.
#include <wx/clntdata.h>

#include <utility>

#include "network/node_param.h"

namespace kestal {

// What a board row of the tree stands for: its unit and its slot.
struct BoardRow {
    NodeParam unit;
    int slot = 0;
};

template <class T>
class TreeNodeData : public wxClientData {
public:
    explicit TreeNodeData(T value) : value_(std::move(value)) {}
    ~TreeNodeData() override = default;

    const T& Get() const { return value_; }

private:
    T value_;
};

}  // namespace kestal
