#include "ui/unit_dialog_requests.h"

namespace kestal {

wxDEFINE_EVENT(EVT_NODE_GRAPH, wxCommandEvent);
wxDEFINE_EVENT(EVT_NODE_EXPORT, wxCommandEvent);

}  // namespace kestal
