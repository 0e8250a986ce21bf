/*
 * Answers the unit dialog's requests for a graph or an export. Each handler takes the unit and
 * board from the event, asks for a period and then goes to source_; cancelling a dialog ends the
 * request silently. A graph opens a window that lives on by itself, so SourceOf equips it with
 * copies, while an export finishes within the handler and reports in a notice. The handlers bound
 * by BindTo capture this object, which must therefore outlive their use.
 */
#include "ui/history_commands.h"

#include <wx/datetime.h>
#include <wx/filedlg.h>
#include <wx/window.h>

#include <gtk/gtk.h>

#include <ctime>
#include <string>

#include "platform/prompter.h"
#include "ui/date_choice.h"
#include "ui/graph_frame.h"
#include "ui/message_box.h"
#include "ui/unit_dialog_requests.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

constexpr const char* kGraphTitle = "Построить график";
constexpr const char* kExportTitle = "Экспортировать данные";
constexpr const char* kExportedText = "Данные успешно экспортированы!";
constexpr const char* kExportFailedText = "При экспорте данных произошла ошибка!";

// The unit and board named by a request; null when the request carries none.
const NodeRequest* Requested(const wxCommandEvent& event) {
    // The cast gives null both for an event without data and for data of another type. The pointer
    // returned leads into the event's data and is valid no longer than that.
    const auto* data = dynamic_cast<const NodeRequestData*>(event.GetClientObject());
    return data ? &data->Get() : nullptr;
}

}  // namespace

// The case of an existing extension is ignored: "a.CSV" stays as it is, while "a.txt" becomes
// "a.txt.csv". A file named just ".csv" has no extension by the library's rule and becomes
// ".csv.csv".
std::string WithCsvExtension(const std::string& path) {
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension.size() == 4 && wxString::FromUTF8(extension).Lower() == ".csv") return path;
    return path + ".csv";
}

HistoryCommands::HistoryCommands(HistorySource source, Clock clock)
    : source_(std::move(source)), clock_(std::move(clock)) {
    // An empty clock is replaced here, so Now and the graph windows can call it without a test.
    if (!clock_) clock_ = [] { return static_cast<int64_t>(std::time(nullptr)); };
}

void HistoryCommands::BindTo(wxWindow& unitDialog) {
    unitDialog.Bind(EVT_NODE_GRAPH, [this, &unitDialog](wxCommandEvent& event) { OnGraph(event, unitDialog); });
    unitDialog.Bind(EVT_NODE_EXPORT, [this, &unitDialog](wxCommandEvent& event) { OnExport(event, unitDialog); });
}

wxDateTime HistoryCommands::Now() const { return wxDateTime(static_cast<time_t>(clock_())); }

bool HistoryCommands::AskPeriod(wxWindow& parent, const char* title, int64_t& start, int64_t& end) const {
    // Parented to the unit dialog, so that it opens above that modal dialog.
    DateChoice dialog(&parent, title, [this] { return Now(); });
    // On cancel `start` and `end` keep the caller's values.
    if (dialog.ShowModal() != wxID_OK) return false;
    // The dialog ends with wxID_OK only once it has checked the period.
    start = dialog.GetStart();
    end = dialog.GetEnd();
    return true;
}

GraphSource HistoryCommands::SourceOf(const NodeParam& unit, const BoardKey& board) const {
    // The window outlives this object: the source keeps copies of what it needs.
    auto present = [source = source_, unit] { return source.hasUnit(unit.id, unit.name); };
    GraphSource graphs;
    // `present` is asked on every call, not once at opening, because the station's units can
    // change while the window stays open. Both id and name are passed, so the number alone does
    // not decide. When the answer is no, an empty picture or empty values are returned and the
    // source is not asked.
    graphs.draw = [source = source_, present, unit, board](const GraphOptions& options, int64_t from, int64_t to) {
        return present() ? source.graph(unit.id, board, options, from, to) : GraphPicture{};
    };
    graphs.drawInMemory = [source = source_, present, unit, board](const GraphOptions& options, int64_t from,
                                                                     int64_t to) {
        return present() ? source.graphInMemory(unit.id, board, options, from, to) : GraphPicture{};
    };
    graphs.values = [source = source_, present, unit, board](const std::vector<int>& params, int64_t from,
                                                              int64_t to) {
        return present() ? source.values(unit.id, board, params, from, to) : GraphValues{};
    };
    return graphs;
}

void HistoryCommands::OnGraph(wxCommandEvent& event, wxWindow& unitDialog) {
    const NodeRequest* requested = Requested(event);
    if (!requested) return;
    const NodeParam unit = requested->unit;
    const BoardKey board = requested->board;
    const int param = event.GetInt();
    int64_t start = 0;
    int64_t end = 0;
    if (!AskPeriod(unitDialog, kGraphTitle, start, end)) return;
    const board_type::BoardType* type = source_.boardType(unit.id, board);
    GraphFrame* frame = nullptr;
    // With three parameters in the type, 0 to 2 pass. The test for a negative number comes before
    // the cast, which would turn it into a huge index. Otherwise the window gets an empty path and
    // opens without a picture.
    if (type && param >= 0 && static_cast<size_t>(param) < type->params.size())
        frame = new GraphFrame(MakeGraphSubject(unit.id, unit.name, board, *type), param, TimeSpan{start, end},
                               SourceOf(unit, board), clock_);
    else
        frame = new GraphFrame(std::filesystem::path());
    frame->Centre(wxBOTH);
    // The unit dialog asking for it is modal: the toolkit's grab covers every window of the dialog's
    // window group. A group of its own lets the graph window take clicks while the dialog is open.
    GtkWindowGroup* group = gtk_window_group_new();
    // Done before Show, so that the window is already outside the dialog's grab when it first
    // appears.
    gtk_window_group_add_window(group, GTK_WINDOW(frame->GetHandle()));
    g_object_unref(group);  // the window holds it
    frame->Show();
    frame->Raise();
}

void HistoryCommands::OnExport(wxCommandEvent& event, wxWindow& unitDialog) {
    const NodeRequest* requested = Requested(event);
    if (!requested) return;
    const int id = requested->unit.id;
    const BoardKey board = requested->board;
    int64_t start = 0;
    int64_t end = 0;
    if (!AskPeriod(unitDialog, kExportTitle, start, end)) return;
    wxFileDialog chooser(&unitDialog, L"Сохранить файл в...", wxEmptyString, wxEmptyString, "CSV files (*.csv)|*.csv",
                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize, "filedlg");
    if (chooser.ShowModal() != wxID_OK) return;
    // The chooser's filter does not stop the operator from typing a name without the extension, so
    // it is added here.
    const std::string path = WithCsvExtension(FromWx(chooser.GetPath()));
    const ExportOutcome outcome = source_.exportTo(id, board, start, end, path);
    // When the outcome carries a file problem, it follows the general failure text on a second
    // line.
    if (outcome.written)
        ShowNotice(kExportedText, kCaptionMessage);
    else
        ShowNotice(outcome.fileProblem.empty() ? kExportFailedText : kExportFailedText + ("\n" + outcome.fileProblem),
                   kCaptionMessage);
}

}  // namespace kestal
