/*
 * Turns the station's side files into in-memory values and back, as lists of Windows-1251 lines.
 * The writers build the lines and return bytes, leaving the writing to disk to their caller; the
 * readers treat a missing file and an empty one alike. Comments are read into the groups the
 * caller passes, so the node list and the comment slots of its units must be filled in beforehand.
 * Polled positions are gathered into a fresh map instead, block by block. Damage is handed back
 * beside whatever was read up to or around it.
 */
#include "network/side_files.h"

#include "network/station_text.h"
#include "platform/codepage.h"

namespace kestal {

namespace {

constexpr const char* kListBegin = "[NodeList]";
constexpr const char* kListEnd = "[/NodeList]";
constexpr const char* kGroupBegin = "[GroupNode]";
constexpr const char* kGroupEnd = "[/GroupNode]";
constexpr const char* kNodeBegin = "[NodeParam]";
constexpr const char* kNodeEnd = "[/NodeParam]";
constexpr const char* kCommentBegin = "[Comment]";
constexpr const char* kCommentEnd = "[/Comment]";
constexpr const char* kCheckedNode = "[Node]";

// Walks the lines of the comments file in the order the layout gives them.
class CommentsReader {
public:
    // Keeps only a reference, so the lines must outlive the reader, and there must be at least one
    // because Read looks at the first without a check.
    explicit CommentsReader(const std::vector<std::string>& lines) : lines_(lines) {}

    // Only the outer markers and the two closing ones that end a loop are compared; the lines
    // standing for "[NodeParam]", "[Comment]" and "[/Comment]" are taken by position. `line`
    // always holds one line read ahead, which decides whether another unit or comment follows, so
    // a group without units passes straight through.
    std::optional<FileDamage> Read(std::vector<GroupParam>& groups) {
        if (lines_[0] != kListBegin) return FileDamage{1, std::string("нет метки ") + kListBegin};
        next_ = 1;
        std::string line;
        while (true) {
            if (!Next(line)) return Truncated();
            // A complete file still reports a comment dropped on the way; lines after the end
            // marker are not looked at.
            if (line == kListEnd) return dropped_;
            if (line != kGroupBegin) return FileDamage{Number(), std::string("ожидалась метка ") + kGroupBegin};
            std::string name;
            if (!Next(name)) return Truncated();
            GroupParam* group = FindGroup(groups, name);
            if (!group) return Untaken(Number(), "группы «" + name + "» нет в списке блоков");
            if (!Next(line)) return Truncated();
            while (line != kGroupEnd) {  // the line stands for "[NodeParam]"
                std::string idLine;
                if (!Next(idLine)) return Truncated();
                std::optional<FileDamage> damage;
                std::optional<int> id = ReadNumberLine(idLine, Number(), damage);
                if (!id) return damage;
                auto node = group->nodes.find(*id);
                if (node == group->nodes.end())
                    return Untaken(Number(), "блока " + std::to_string(*id) + " нет в группе «" + name + "»");
                std::vector<std::string>& comments = node->second.comments;
                // A unit with no board known yet (silent at start) keeps all its comments.
                const bool bounded = !comments.empty();
                // `bounded` is settled before the first comment is taken because push_back makes
                // the list grow. With an empty list and three comments in the file, the first push
                // brings the size to 1; testing emptiness again at the second would drop the other
                // two.
                size_t counter = 0;
                while (true) {
                    if (!Next(line)) return Truncated();
                    if (line == kNodeEnd) break;
                    std::string text;  // the line before stands for "[Comment]"
                    if (!Next(text)) return Truncated();
                    // With two slots and three comments in the file, the first two overwrite slots
                    // 0 and 1 even when empty, and the third is surplus. It is remembered only if
                    // it has text and is the first such loss, and reading goes on.
                    if (counter < comments.size()) {
                        comments[counter] = text;
                    } else if (!bounded) {
                        comments.push_back(text);
                    } else if (!text.empty() && !dropped_) {
                        dropped_ = FileDamage{Number(), "комментарий к плате, которой у блока нет"};
                    }
                    std::string end;  // stands for "[/Comment]"
                    if (!Next(end)) return Truncated();
                    ++counter;
                }
                if (!Next(line)) return Truncated();
            }
        }
    }

private:
    // At the end of the lines it returns false and leaves `line` as it was.
    bool Next(std::string& line) {
        if (next_ >= lines_.size()) return false;
        line = lines_[next_++];
        return true;
    }
    // The 1-based number of the line read last.
    int Number() const { return static_cast<int>(next_); }
    // Reports the number of the last line, and takes precedence over a comment dropped earlier.
    FileDamage Truncated() const {
        return FileDamage{static_cast<int>(lines_.size()), std::string("файл обрывается до метки ") + kListEnd};
    }
    // Reading stops at a group or unit the list does not have. What follows is lost at the next write
    // only when it holds a comment: then the file counts as damaged (kept aside, the operator told).
    std::optional<FileDamage> Untaken(int line, const std::string& what) const {
        if (dropped_) return dropped_;
        // Scans from the line after the unknown name or id to the end of the file, so comments of
        // later groups count too, even groups the list does have. "[Comment]" followed by an empty
        // line loses nothing; followed by text it makes the file damaged, at the line of the
        // unknown name or id.
        for (size_t i = next_; i + 1 < lines_.size(); ++i) {
            if (lines_[i] == kCommentBegin && !lines_[i + 1].empty()) return FileDamage{line, what};
        }
        return std::nullopt;
    }
    // The first group with the name wins. The pointer stays valid because reading never adds or
    // removes groups.
    static GroupParam* FindGroup(std::vector<GroupParam>& groups, const std::string& name) {
        for (GroupParam& group : groups) {
            if (group.name == name) return &group;
        }
        return nullptr;
    }

    const std::vector<std::string>& lines_;
    size_t next_ = 0;
    std::optional<FileDamage> dropped_;  // a comment with text that no board of its unit takes
};

}  // namespace

std::string FormatCommentsFile(const std::vector<GroupParam>& groups) {
    std::vector<std::string> lines{kListBegin};
    for (const GroupParam& group : groups) {
        lines.push_back(kGroupBegin);
        lines.push_back(group.name);
        for (const auto& [id, node] : group.nodes) {
            lines.push_back(kNodeBegin);
            lines.push_back(std::to_string(id));
            // An empty comment is written too, since the reader matches comments to slots by
            // position; leaving one out would move the later ones up a slot.
            for (const std::string& comment : node.comments) {
                lines.push_back(kCommentBegin);
                lines.push_back(comment);
                lines.push_back(kCommentEnd);
            }
            lines.push_back(kNodeEnd);
        }
        lines.push_back(kGroupEnd);
    }
    lines.push_back(kListEnd);
    return FormatCp1251Lines(lines);
}

std::optional<FileDamage> ReadCommentsFile(const std::filesystem::path& path, std::vector<GroupParam>& groups) {
    std::optional<std::vector<std::string>> lines = ReadCp1251Lines(path);
    if (!lines || lines->empty()) return std::nullopt;
    // Comments taken before the damage stay in `groups`.
    return CommentsReader(*lines).Read(groups);
}

// The lines "[Node]", "7", "0", "2", "[Node]", "9" give 7 with positions 0 and 2, and 9 with an
// empty list. Such an empty entry differs from a unit that has no entry at all.
CheckedFile ReadCheckedFile(const std::filesystem::path& path) {
    CheckedFile file;
    std::optional<std::vector<std::string>> read = ReadCp1251Lines(path);
    if (!read || read->empty()) return file;
    const std::vector<std::string>& lines = *read;
    file.present = true;
    // The first line stands for the first block's "[Node]" and is not tested.
    std::optional<int> currentId;
    std::vector<int> current;
    // `index` counts from 0, hence the +1 for the damage. When the file ends right after a marker,
    // the id is cleared so that the block before cannot be stored a second time under it.
    auto takeId = [&](size_t index) {
        if (index < lines.size()) {
            currentId = ReadNumberLine(lines[index], static_cast<int>(index) + 1, file.damage);
        } else {
            currentId.reset();
            if (!file.damage) file.damage = FileDamage{static_cast<int>(lines.size()), "файл обрывается"};
        }
    };
    // A repeated id replaces its earlier block. The positions are cleared even when the id was
    // unreadable, or they would run into the next block.
    auto closeBlock = [&] {
        if (currentId) file.entries[*currentId] = current;
        current.clear();
    };
    takeId(1);
    for (size_t i = 2; i < lines.size(); ++i) {
        if (lines[i] == kCheckedNode) {
            closeBlock();
            // Steps onto the id line, so that the loop's own increment goes on to the first
            // position and the id is not read as one.
            takeId(++i);
            continue;
        }
        std::optional<int> position = ReadNumberLine(lines[i], static_cast<int>(i) + 1, file.damage);
        if (position) current.push_back(*position);
    }
    // The last block has no marker after it to close it.
    closeBlock();
    return file;
}

std::string FormatCheckedFile(const CheckedBoards& checked) {
    std::vector<std::string> lines;
    // A unit without positions still gets its marker and id, and so reads back as an empty entry.
    for (const auto& [id, positions] : checked) {
        lines.push_back(kCheckedNode);
        lines.push_back(std::to_string(id));
        for (int position : positions) lines.push_back(std::to_string(position));
    }
    return FormatCp1251Lines(lines);
}

std::string ReadDbFolderFile(const std::filesystem::path& path) {
    std::optional<std::vector<std::string>> lines = ReadCp1251Lines(path);
    if (!lines || lines->empty()) return {};
    return lines->front();
}

std::optional<std::string> FormatDbFolderFile(const std::string& folder) {
    std::string bytes = Utf8ToCp1251(folder);
    // Converting back and comparing finds characters that were lost or replaced on the way to
    // Windows-1251.
    if (Cp1251ToUtf8(bytes) != folder) return std::nullopt;
    return bytes;
}

}  // namespace kestal
