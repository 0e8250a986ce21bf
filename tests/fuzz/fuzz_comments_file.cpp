// The comments file, data/comments.ini, read into a fixed small network (that of the golden files): a
// unit with two boards, a unit that has not answered yet (no boards, so it takes every comment), and a
// unit with one board in a second group.
#include "fuzz_support.h"
#include "network/side_files.h"

namespace {

std::vector<kestal::GroupParam> Network() {
    kestal::GroupParam north{"Север", {}};
    north.nodes[9] = {9, "10.0.0.3", "Клин", "Север", {"ввод"}};
    kestal::GroupParam user{kestal::kUserGroupName, {}};
    user.nodes[7] = {7, "10.0.0.5", "Станция 1", kestal::kUserGroupName, {"", ""}};
    user.nodes[12] = {12, "10.0.0.9", "Station 2", kestal::kUserGroupName, {}};
    return {north, user};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<kestal::GroupParam> groups = Network();
    kestal::ReadCommentsFile(kestal::fuzz::WriteInput("comments.ini", data, size), groups);
    // A unit with boards takes at most one comment per board.
    if (groups[0].nodes.at(9).comments.size() != 1 || groups[1].nodes.at(7).comments.size() != 2) abort();
    kestal::FormatCommentsFile(groups);
    return 0;
}
