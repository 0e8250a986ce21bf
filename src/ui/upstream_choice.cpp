#include "ui/upstream_choice.h"

#include <wx/arrstr.h>
#include <wx/weakref.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "network/group_search.h"
#include "network/out_of_limits.h"
#include "network/station_view.h"
#include "platform/prompter.h"
#include "ui/message_box.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

// Every unit's name once, in byte order, but the excepted unit's.
wxArrayString UnitNames(const StationView& view, std::optional<int> except) {
    std::vector<std::string> names;
    std::unordered_set<int> seen;
    for (const GroupParam& group : view.Groups()) {
        for (const auto& [id, node] : group.nodes) {
            if (id != except && seen.insert(id).second) names.push_back(node.name);
        }
    }
    std::sort(names.begin(), names.end());
    wxArrayString items;
    items.reserve(names.size() + 1);
    items.Add(ToWx(kNoUpstreamText));
    for (const std::string& name : names) items.Add(ToWx(name));
    return items;
}

}  // namespace

UpstreamChoice::UpstreamChoice(wxWindow* parent, const StationView& view, std::optional<int> current,
                               std::optional<int> except)
    : wxComboBox(parent, wxID_ANY) {
    const wxArrayString items = UnitNames(view, except);
    Append(items);
    // The text is set before the completion is attached: the toolkit's completion answers every change
    // of the text a moment later, and would open its list over the dialog once the field had the focus.
    const NodeParam* node = current ? view.FindNode(*current) : nullptr;
    SetValue(node ? ToWx(node->name) : ToWx(kNoUpstreamText));
    AutoComplete(items);
}

std::optional<std::optional<int>> UpstreamChoice::Chosen(const StationView& view) const {
    const std::string name = FromWx(GetValue().Strip(wxString::both));
    if (name.empty() || name == kNoUpstreamText) return std::optional<int>();
    const std::optional<int> id = FindUnitByNameIn(view.Groups(), name);
    if (!id) return std::nullopt;
    return id;
}

void SaveUpstreamChoice(wxWindow& dialog, const UpstreamChoice& choice, const StationView& view,
                        const UpstreamSave& save) {
    const std::optional<std::optional<int>> upstream = choice.Chosen(view);
    if (!upstream) {
        ShowNoticeOver(dialog, "Блок «" + FromWx(choice.GetValue()) + "» не найден. Настройка не сохранена.",
                       kCaptionWarning);
        return;
    }
    save(*upstream, [shown = wxWeakRef<wxWindow>(&dialog)](UpstreamChange change) {
        const std::string text = change.Taken() ? (change.failures.count > 0 ? FilesNotWrittenText(change.failures) : "")
                                                : change.refusal;
        if (text.empty()) return;
        if (shown)
            ShowNoticeOver(*shown, text, kCaptionWarning);
        else
            ShowNotice(text, kCaptionWarning);
    });
}

}  // namespace kestal
