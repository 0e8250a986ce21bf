#pragma once
// The side files of the node list, in data/ of the station folder, Windows-1251 with CR LF:
//
//   comments.ini  "[NodeList]", per group "[GroupNode]", name, per unit "[NodeParam]", id, per comment
//                 "[Comment]", text, "[/Comment]", then "[/NodeParam]", "[/GroupNode]", last "[/NodeList]"
//   checked.ini   per unit "[Node]", id, then one polled board position per line
//
// A position counts the unit's current boards in ascending slot (side_file_positions.h); these readers
// and writers take and give positions as the files hold them and convert none.
//   config.ini    the database folder's path, no line end
//
// Markers are compared with whole lines; numbers are read by the rules of strtol.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/unit_boards.h"
#include "network/file_damage.h"
#include "network/node_param.h"

namespace kestal {

// Polled board positions per unit id, as the file keeps them (positions: side_file_positions.h).
using CheckedBoards = std::map<int, std::vector<int32_t>>;

// The comments file's bytes for these groups: every unit, also one without comments.
std::string FormatCommentsFile(const std::vector<GroupParam>& groups);

// Fills the units' comments from the file. A unit takes at most as many comments as its list already
// holds; surplus ones are dropped, missing ones stay as they are. A unit whose list is empty (none of its
// boards is known yet, as for a unit that does not answer) takes all of its comments, so that they
// survive until it answers again. Comments attach by group name and id: a group name no group has, or
// an id its group does not hold, ends the reading there, keeping what was read. Returns the damage when
// the file is not as the station writes it (a first line other than "[NodeList]", a marker out of
// place, an id that is no number, a file that ends before "[/NodeList]"), and also when a comment with
// text would be lost at the next write: dropped as surplus, or after the point where the reading ended
// (a missing or damaged node list, a file written in another code page). A missing or empty file is
// no damage.
std::optional<FileDamage> ReadCommentsFile(const std::filesystem::path& path, std::vector<GroupParam>& groups);

struct CheckedFile {
    bool present = false;  // false for a missing or empty file: every unit then polls all its boards
    CheckedBoards entries;
    // The first line that is no 32-bit number. A damaged position is skipped; a block whose id is
    // damaged is skipped whole.
    std::optional<FileDamage> damage;
};

CheckedFile ReadCheckedFile(const std::filesystem::path& path);

// The polled-board file's bytes: blocks in ascending id, positions in their order.
std::string FormatCheckedFile(const CheckedBoards& checked);

// The first line of the database-folder setting file, or an empty string.
std::string ReadDbFolderFile(const std::filesystem::path& path);

// The setting file's bytes for a folder path, or nullopt when the path holds a character that
// Windows-1251 cannot hold (the stored path would name another folder).
std::optional<std::string> FormatDbFolderFile(const std::string& folder);

}  // namespace kestal
