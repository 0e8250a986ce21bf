/*
 * Builds the words that identify a graph. A subject is filled once from a unit, a board and the
 * board's type; the title and the file name are then put together from it, with parameters given
 * as positions in its two parallel lists. The title keeps names as they are, while the file name
 * passes the unit's and the parameter's through a cleaning step.
 */
#include "model/graph_naming.h"

#include <algorithm>
#include <cstring>

#include "model/graph_reading.h"

namespace kestal {

namespace {

constexpr size_t kLongestPart = 80;

// A position outside the list gives an empty text. That text is static because the function
// returns a reference, which must outlive the call.
const std::string& At(const std::vector<std::string>& texts, int position) {
    static const std::string none;
    return position >= 0 && static_cast<size_t>(position) < texts.size() ? texts[static_cast<size_t>(position)] : none;
}

// The control character test comes first and also catches a zero byte, which strchr would
// otherwise find as the end of its list. Bytes from 0x80 up pass, so UTF-8 letters survive.
bool Unsafe(unsigned char c) { return c < 0x20 || c == 0x7F || std::strchr("/\\<>:\"|?*", c) != nullptr; }

}  // namespace

GraphSubject MakeGraphSubject(int unitId, const std::string& unitName, const BoardKey& board,
                              const board_type::BoardType& type) {
    GraphSubject subject{unitId, unitName, board, type.name, {}, {}};
    for (const board_type::BoardParam& param : type.params) {
        subject.paramNames.push_back(param.name);
        subject.paramLabels.push_back(param.label);
    }
    return subject;
}

// `params` is taken by value so that sorting it into the board's order leaves the caller's choice
// untouched, where the first parameter may have a meaning of its own.
std::string GraphTitle(const GraphSubject& subject, std::vector<int> params, int64_t start, int64_t end) {
    std::sort(params.begin(), params.end());
    std::string labels;
    for (int param : params) labels += (labels.empty() ? "" : "; ") + At(subject.paramLabels, param);
    // A subject without a slot (the station's own figures) names none.
    const std::string slot = subject.board.slot > 0 ? ", слот " + std::to_string(subject.board.slot) : "";
    return subject.unitName + slot + " (" + subject.boardName + "): " +
           labels + "; " + LocalTimeText(start, "%d.%m.%Y %H:%M") + " — " + LocalTimeText(end, "%d.%m.%Y %H:%M");
}

std::string GraphFileName(const GraphSubject& subject, int param, int64_t start) {
    const std::string slot = subject.board.slot > 0 ? "_слот" + std::to_string(subject.board.slot) : "";
    return SafeFileNamePart(subject.unitName) + slot + "_" +
           SafeFileNamePart(At(subject.paramNames, param)) + "_" + LocalTimeText(start, "%Y-%m-%d_%H-%M");
}

std::string SafeFileNamePart(const std::string& text) {
    std::string safe;
    for (const char c : text) safe += Unsafe(static_cast<unsigned char>(c)) ? '_' : c;
    // Replacement went byte for byte, so the length is still that of the text. If a two-byte
    // letter fills bytes 79 and 80, byte 80 is a continuation: the cut moves back to 79 and the
    // whole letter goes.
    if (safe.size() > kLongestPart) {
        size_t cut = kLongestPart;
        // Back to the first byte of a character: continuation bytes are 10xxxxxx.
        while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80) --cut;
        safe.resize(cut);
    }
    // Tested after the cut, which can leave nothing when the text is all continuation bytes; the
    // next line needs a first byte.
    if (safe.empty()) return "_";
    if (safe[0] == '.' || safe[0] == '-') safe[0] = '_';
    return safe;
}

}  // namespace kestal
