#pragma once
// The unit dialog's graph and export requests (EVT_NODE_GRAPH, EVT_NODE_EXPORT), handled for the
// station: ask for a period (DateChoice, which checks it and stays open with a refused one), then have
// the node list draw the graph of the board the request names into a new GraphFrame, or export that
// board to a CSV file the operator chooses ("Данные успешно экспортированы!" / "При экспорте данных
// произошла ошибка!"; a name typed without ".csv" gets it). Cancelling the period dialog or the file
// chooser ends a command without a word. The graph window takes clicks while the unit dialog that
// asked for it is open.
//
// BindTo binds both handlers on one unit dialog; the object must outlive that dialog. The history is read
// through a HistorySource (the window's: what the station core has stored, read at once whatever the
// core is doing): a graph window drawing again later draws only while its unit is still there under
// the same id and name.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "model/history.h"

#include "network/node_list.h"

class wxCommandEvent;
class wxDateTime;
class wxWindow;

namespace kestal {

// The file name the operator chose, with ".csv" added when it does not end so (in any case).
std::string WithCsvExtension(const std::string& path);

// Where the history is read: the window's HistoryReader over the core's view, or a node list.
struct HistorySource {
    std::function<GraphPicture(int id, const BoardKey& board, int param, int64_t start, int64_t end)> graph;
    std::function<ExportOutcome(int id, const BoardKey& board, int64_t start, int64_t end,
                                const std::filesystem::path& file)>
        exportTo;
    // True while the station still has the unit under this id and name.
    std::function<bool(int id, const std::string& name)> hasUnit;
};

// The history of the node list that `nodes` gives at each use.
HistorySource NodeListHistory(std::function<NodeList&()> nodes);

class HistoryCommands {
public:
    // The present, seconds since 1970; the system clock by default.
    using Clock = std::function<int64_t()>;

    explicit HistoryCommands(HistorySource source, Clock clock = {});

    void BindTo(wxWindow& unitDialog);

private:
    void OnGraph(wxCommandEvent& event, wxWindow& unitDialog);
    void OnExport(wxCommandEvent& event, wxWindow& unitDialog);
    // Shows the period dialog, which checks the period; false when the operator cancels it.
    bool AskPeriod(wxWindow& parent, const char* title, int64_t& start, int64_t& end) const;
    wxDateTime Now() const;

    HistorySource source_;
    Clock clock_;
};

}  // namespace kestal
