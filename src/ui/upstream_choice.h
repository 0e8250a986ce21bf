#pragma once
// UpstreamChoice: the field "Доступен через" of the unit dialog and the group dialog: "нет" and the name
// of every unit of the network (but the unit itself), in name order. Filled once when the dialog opens,
// and completed as the operator types, so that it serves ten thousand units; the tree's names tell
// the units apart (a map import and an added unit keep them unique).
//
// SaveUpstreamChoice hands what the field names to the station core and shows the answer: a name no
// unit has, and a setting the core refuses (an upstream chain that would close on itself), are told in
// a box over the dialog, with the core's words; nothing is stored then.
#include <wx/combobox.h>

#include <functional>
#include <optional>
#include <string>

#include "network/upstream/upstream_change.h"

namespace kestal {

class StationView;

// What the field shows for no upstream.
inline constexpr const char* kNoUpstreamText = "нет";

class UpstreamChoice : public wxComboBox {
public:
    // `current`: the upstream set, shown chosen; `except`: the unit the dialog is about, not offered.
    UpstreamChoice(wxWindow* parent, const StationView& view, std::optional<int> current, std::optional<int> except);

    // The unit named: nullopt inside for "нет" or nothing typed; nullopt outside for a name no unit has.
    std::optional<std::optional<int>> Chosen(const StationView& view) const;
};

// Reads `choice` and hands the upstream it names to `save` (which gives the core's answer to `done`);
// `dialog` is where boxes open. An unknown name is told without asking the core.
using UpstreamSave = std::function<void(std::optional<int> upstream, std::function<void(UpstreamChange)> done)>;
void SaveUpstreamChoice(wxWindow& dialog, const UpstreamChoice& choice, const StationView& view,
                        const UpstreamSave& save);

}  // namespace kestal
