#pragma once
// TreeNodeData<T>: client data of the tree's rows (and of requests that name a unit and a board),
// holding one value by copy. The copy is taken when the row is made and never updated: a rebuild makes
// the rows anew.
//   TreeNodeData<GroupParam>                       a group row
//   TreeNodeData<NodeParam>                        a unit row
//   TreeNodeData<BoardRow>                         a board row: the unit and the board's slot
#include <wx/clntdata.h>

#include <utility>

#include "network/node_param.h"

namespace kestal {

// What a board row of the tree names: its unit and its slot.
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
