// A network map to import.
#include <set>

#include "fuzz_support.h"
#include "network/map_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kestal::MapImportResult result = kestal::ReadNetworkMap(kestal::fuzz::WriteInput("map.ini", data, size));
    if (!result.map) {
        if (result.error.empty()) abort();  // a map that is not used is always explained
        return 0;
    }
    // Unit names become folder names and ids keys: both unique, ids within the counter.
    std::set<std::string> groupNames, unitNames;
    std::set<int> ids;
    for (const kestal::GroupParam& group : result.map->groups) {
        if (!groupNames.insert(group.name).second) abort();
        for (const auto& [id, node] : group.nodes) {
            if (!unitNames.insert(node.name).second || !ids.insert(id).second) abort();
            if (id < 0 || id > result.map->maxId) abort();
        }
    }
    kestal::RemoveEmptyGroups(result.map->groups);
    return 0;
}
