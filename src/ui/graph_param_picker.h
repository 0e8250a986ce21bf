#pragma once
// GraphParamPicker: the side panel of a graph window in which the operator ticks the board's parameters
// to draw together, and, when two or more are ticked, chooses the one whose limits the picture draws
// ("Пределы на графике"). At least one parameter stays ticked: unticking the last one ticks it again.
#include <wx/panel.h>

#include <functional>
#include <string>
#include <vector>

class wxCheckListBox;
class wxChoice;
class wxStaticText;

namespace kestal {

class GraphParamPicker : public wxPanel {
public:
    // `labels` name the board's parameters; `first` is ticked and chosen. `changed` runs after every
    // change the operator makes.
    GraphParamPicker(wxWindow* parent, const std::vector<std::string>& labels, int first,
                     std::function<void()> changed);

    // The ticked parameters, the chosen one first, the others in the board's order.
    std::vector<int> Params() const;

    // Ticks or unticks parameter `param`, as the operator would (for tests and the keyboard).
    void Tick(int param, bool ticked);
    // Chooses ticked parameter `param` for the limits.
    void Choose(int param);

private:
    void Ticked(int param);
    void FillChoice();

    std::vector<std::string> labels_;
    std::function<void()> changed_;
    wxCheckListBox* list_ = nullptr;
    wxStaticText* choiceLabel_ = nullptr;
    wxChoice* choice_ = nullptr;
    int chosen_ = 0;
    std::vector<int> choiceParams_;  // the parameter of each entry of the choice
};

}  // namespace kestal
