#pragma once
// The unit dialog's two requests to the main window: a graph of one parameter of the board it shows,
// and a CSV export of that board. The dialog does not draw or export itself; it sends one of these
// command events to itself, and the main window, which bound its handlers on the dialog before showing
// it, asks for the period and does the work.
//
// Each event's client data is a NodeRequestData: a copy of the unit's record and the board shown at the
// time of the request, by its slot (and its type, for a former board), so that a poll that finds new
// boards meanwhile cannot send the request to another board. A graph request also carries the
// parameter's position in the board type's parameter list as the event's integer.
#include <wx/event.h>

#include <utility>

#include "model/unit_boards.h"
#include "network/node_param.h"
#include "ui/tree_node_data.h"

namespace kestal {

struct NodeRequest {
    NodeParam unit;
    BoardKey board;
};

using NodeRequestData = TreeNodeData<NodeRequest>;

wxDECLARE_EVENT(EVT_NODE_GRAPH, wxCommandEvent);
wxDECLARE_EVENT(EVT_NODE_EXPORT, wxCommandEvent);

}  // namespace kestal
