#pragma once
// The simulated network the poll benchmarks ask: units of four boards each (three parameter boards and
// one optical-module board of the shipped catalogue), a share of them silent.
#include <string>
#include <vector>

#include "catalogue/board_type.h"

namespace kestal::bench {

constexpr const char* kCommunity = "tovask";
constexpr int kModel = 7;
constexpr int kSlots[4] = {2, 5, 9, 14};

// Silent units are spread evenly: `silentPercent` of every hundred units in a row.
inline bool IsSilent(int unit, int silentPercent) {
    return (unit * silentPercent) / 100 != ((unit + 1) * silentPercent) / 100;
}

// The four board types every unit carries: the first three parameter-wise types of the catalogue and
// its first module type (repeating types when it has fewer).
inline std::vector<const board_type::BoardType*> BenchTypes(const board_type::Catalogue& catalogue) {
    std::vector<const board_type::BoardType*> plain, modules, chosen;
    for (const board_type::BoardType& t : catalogue) {
        if (t.board_names.empty()) continue;
        (t.sfp ? modules : plain).push_back(&t);
    }
    for (size_t i = 0; i < 3 && !plain.empty(); ++i) chosen.push_back(plain[i % plain.size()]);
    if (!modules.empty()) chosen.push_back(modules.front());
    for (size_t i = 0; !chosen.empty() && chosen.size() < 4; ++i) chosen.push_back(chosen[i]);
    return chosen;
}

// unitsim's configuration of `units` units, the u-th at address(u); the silent ones get `silentLine`
// (never answering by default; "silent = signal 1": answering until unitsim's first SIGUSR1).
template <typename AddressOf>
std::string SimConfig(int units, int silentPercent, const std::vector<const board_type::BoardType*>& types,
                      AddressOf address, const std::string& silentLine = "silent = yes") {
    std::string text;
    for (int u = 0; u < units; ++u) {
        text += "[unit " + address(u) + "]\nmodel = " + std::to_string(kModel) + "\ncommunity = " + kCommunity +
                "\nuptime = " + std::to_string(100000 + u) + "\n";
        if (IsSilent(u, silentPercent)) text += silentLine + "\n";
        for (size_t b = 0; b < types.size(); ++b) {
            const board_type::BoardType& type = *types[b];
            const std::string slot = std::to_string(kSlots[b]);
            text += "board " + slot + " = " + type.board_names.front() + "\n";
            if (type.sfp) {
                text += "module " + slot + " 1 = temp=31.5 vcc=3.28 bias=7.1 tx=0.61 rx=0.052\n";
                text += "module " + slot + " 2 = temp=30.25 vcc=3.3 bias=6.5 tx=0.58 rx=0.047\n";
                continue;
            }
            for (size_t p = 0; p < type.params.size(); ++p)
                text += "param " + slot + " " + type.params[p].oid + " = " + std::to_string(200 + u % 50 + p) + "\n";
        }
    }
    return text;
}

}  // namespace kestal::bench
