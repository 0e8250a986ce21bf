#pragma once
// The unit dialog's graph and export requests (EVT_NODE_GRAPH, EVT_NODE_EXPORT), handled for the
// station: ask for a period (DateChoice, which checks it and stays open with a refused one), then have
// the node list draw the graph of the board the request names into a new GraphFrame, or export that
// board to a CSV file the operator chooses ("Данные успешно экспортированы!" / "При экспорте данных
// произошла ошибка!"; a name typed without ".csv" gets it). Cancelling the period dialog or the file
// chooser ends a command without a word. The graph window takes clicks while the unit dialog that
// asked for it is open.
//
// BindTo binds both handlers on one unit dialog; the object must outlive that dialog. The node list
// (the window's HistoryReader, which reads what the station core has stored) is asked for anew at
// every use, since it is opened again when the station changes: a graph window drawing again after
// that draws only while its unit is still there under the same id and name.
#include <cstdint>
#include <functional>
#include <string>

#include "network/node_list.h"

class wxCommandEvent;
class wxDateTime;
class wxWindow;

namespace kestal {

// The file name the operator chose, with ".csv" added when it does not end so (in any case).
std::string WithCsvExtension(const std::string& path);

class HistoryCommands {
public:
    using Nodes = std::function<NodeList&()>;
    // The present, seconds since 1970; the system clock by default.
    using Clock = std::function<int64_t()>;

    explicit HistoryCommands(Nodes nodes, Clock clock = {});

    void BindTo(wxWindow& unitDialog);

private:
    void OnGraph(wxCommandEvent& event, wxWindow& unitDialog);
    void OnExport(wxCommandEvent& event, wxWindow& unitDialog);
    // Shows the period dialog, which checks the period; false when the operator cancels it.
    bool AskPeriod(wxWindow& parent, const char* title, int64_t& start, int64_t& end) const;
    wxDateTime Now() const;

    Nodes nodes_;
    Clock clock_;
};

}  // namespace kestal
