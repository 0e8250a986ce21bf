#pragma once
// What a graph shows, said in words: the title of the picture and of its window, and the name its file
// is offered under. Both name the unit, the board (its slot and type) and the parameter; the title names
// the period, the file name its start.
#include <cstdint>
#include <string>
#include <vector>

#include "model/unit_boards.h"

namespace kestal {

// The board a graph is of, as the window and kestal-cli name it.
struct GraphSubject {
    int unitId = 0;
    std::string unitName;
    BoardKey board;
    std::string boardName;                // the board type's name
    std::vector<std::string> paramNames;  // of the board type's parameters, in order
    std::vector<std::string> paramLabels;
};

// The subject of a graph of `type`'s board `board` of the unit.
GraphSubject MakeGraphSubject(int unitId, const std::string& unitName, const BoardKey& board,
                              const board_type::BoardType& type);

// "Москва-1, слот 1 (Блок питания): Входное напряжение, В; 01.12.2026 10:00 — 02.12.2026 10:00": the
// labels of `params` (positions in the subject's parameters) in the board's order joined by "; ", the
// period in local time. A subject without a slot (slot 0: the station's own figures) names none:
// "Станция (Статистика опроса): ...".
std::string GraphTitle(const GraphSubject& subject, std::vector<int> params, int64_t start, int64_t end);

// "Москва-1_слот1_U_in_2026-12-01_10-00": unit, slot, the name of parameter `param` and the start in
// local time, each made safe for a file name (SafeFileNamePart); no extension; no slot part for slot 0.
std::string GraphFileName(const GraphSubject& subject, int param, int64_t start);

// `text` as a part of a file name on any desktop: path separators, characters that Windows or a shell
// would read ('<', '>', ':', '"', '|', '?', '*'), control characters and a leading dot or minus become
// '_'; at most 80 bytes, never cut inside a character; "_" for an empty text.
std::string SafeFileNamePart(const std::string& text);

}  // namespace kestal
