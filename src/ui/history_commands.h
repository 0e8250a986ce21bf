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
// the same id and name. A board whose type the station does not know gets an empty graph window.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/board_type.h"
#include "model/graph_options.h"
#include "model/graph_reading.h"
#include "model/history.h"
#include "network/node_param.h"

class wxCommandEvent;
class wxDateTime;
class wxWindow;

namespace kestal {

struct GraphSource;

// The file name the operator chose, with ".csv" added when it does not end so (in any case).
std::string WithCsvExtension(const std::string& path);

// Where the history is read: the window's HistoryReader over the core's view (tests: a node list).
struct HistorySource {
    // Into the station's picture file.
    std::function<GraphPicture(int id, const BoardKey& board, const GraphOptions& options, int64_t start,
                               int64_t end)>
        graph;
    // Into memory only.
    std::function<GraphPicture(int id, const BoardKey& board, const GraphOptions& options, int64_t start,
                               int64_t end)>
        graphInMemory;
    std::function<GraphValues(int id, const BoardKey& board, const std::vector<int>& params, int64_t start,
                              int64_t end)>
        values;
    std::function<ExportOutcome(int id, const BoardKey& board, int64_t start, int64_t end,
                                const std::filesystem::path& file)>
        exportTo;
    // True while the station still has the unit under this id and name.
    std::function<bool(int id, const std::string& name)> hasUnit;
    // The type of the unit's board (current or former); null when the station has none.
    std::function<const board_type::BoardType*(int id, const BoardKey& board)> boardType;
};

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
    // What a graph window of the unit's board draws from.
    GraphSource SourceOf(const NodeParam& unit, const BoardKey& board) const;

    HistorySource source_;
    Clock clock_;
};

}  // namespace kestal
