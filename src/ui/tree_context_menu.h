#pragma once
// TreeContextMenu: the menu a right click on the main window's tree opens. Its items are registered
// once, each with the kinds of row it is offered on and what it does; a click on a unit (or one of its
// boards), a group, or the tree's empty space (the whole network) shows the items offered there, in
// the order they were added. Another item is one call of Add.
#include <wx/dataview.h>

#include <functional>
#include <string>
#include <vector>

namespace kestal {

class TreeGroupList;

// What a right click was on.
struct TreeClick {
    enum class Kind { Unit, Group, Network };
    Kind kind = Kind::Network;
    int unit = 0;      // a unit's id
    std::string name;  // a unit's or a group's name
};

class TreeContextMenu {
public:
    using Action = std::function<void(const TreeClick&)>;

    // Binds itself to the tree's right clicks; lives as long as the tree.
    explicit TreeContextMenu(TreeGroupList& tree);

    // An item labelled `label` (UTF-8) on the rows of `kinds`.
    void Add(std::string label, std::vector<TreeClick::Kind> kinds, Action action);

    // What a row stands for: a board row its unit; an invalid item, or a row that stands for nothing
    // yet (the list is being built), the whole network.
    TreeClick ClickOn(const wxDataViewItem& row) const;
    // The labels of the items offered for `click`, in order.
    std::vector<std::string> Labels(const TreeClick& click) const;
    // Runs the item with that label for `click`; false when none is offered there.
    bool Choose(const TreeClick& click, const std::string& label) const;

private:
    struct Item {
        std::string label;
        std::vector<TreeClick::Kind> kinds;
        Action action;
    };

    std::vector<const Item*> Offered(const TreeClick& click) const;
    void Open(const wxDataViewItem& row);

    TreeGroupList& tree_;
    std::vector<Item> items_;
};

}  // namespace kestal
