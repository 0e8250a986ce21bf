#pragma once
// HistoryReader: the node list that graphs and exports read from, on the window's thread. It is opened
// read-only from the station's files, apart from the core's own list, so that a graph is drawn and an
// export written at once even while a poll runs on the core's thread; it reads only what the core has
// stored. It is opened again when the core has published a newer view since, so that it knows the
// boards, limits and database folder the core knows.
//
// What the read-only list would repeat at each opening (a damaged side file) is not told again; what
// drawing or exporting reports (RRDtool's refusal) reaches the operator.
#include <filesystem>
#include <memory>

#include "network/node_list.h"
#include "network/station_view.h"
#include "platform/prompter.h"

namespace kestal {

class HistoryReader {
public:
    HistoryReader(std::filesystem::path stationFolder, Prompter& prompter);
    ~HistoryReader();

    // The list as of `view`: the one opened before when the view is the same, else one opened anew.
    NodeList& List(const std::shared_ptr<const StationView>& view);

private:
    // Passes messages on, except while the list is being opened.
    class Relay : public Prompter {
    public:
        explicit Relay(Prompter& target) : target_(target) {}
        void Show(const std::string& text, const std::string& caption) override {
            if (!muted) target_.Show(text, caption);
        }
        bool Ask(const std::string& text, const std::string& caption) override {
            return !muted && target_.Ask(text, caption);
        }
        bool muted = false;

    private:
        Prompter& target_;
    };

    std::filesystem::path stationFolder_;
    Relay relay_;
    std::weak_ptr<const StationView> openedAt_;
    std::unique_ptr<NodeList> list_;
};

}  // namespace kestal
