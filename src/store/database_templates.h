#pragma once
// The layout of every board's database, and new databases made as copies: RRDtool creates one empty
// database per board type with the start time of a batch, and every new board of that type gets a
// copy of its bytes (a database holds no name of its own, so the copy is the database RRDtool would
// have created with that start). Copies cost a fraction of a creation each: the first poll of a big
// station makes tens of thousands.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/board_type.h"
#include "platform/diag_log.h"

namespace kestal {

// Every database's step, seconds.
inline constexpr unsigned long kDatabaseStep = 600;

// The data source and archive definitions of a board type's database.
std::vector<std::string> DatabaseDefinitions(const board_type::BoardType& type);

class DatabaseTemplates {
public:
    // `folder`: where the templates are made (and removed again); `start`: every copy's start.
    DatabaseTemplates(std::filesystem::path folder, std::time_t start);

    // Makes the template of `type` unless it is there. Called before Copy, on one thread.
    bool Prepare(const board_type::BoardType& type, std::string* error);
    // Creates `database` as a copy of its type's template, unless a file of that name exists (true
    // then, nothing is touched). Any thread may call it. False (`error` says why, the database's name
    // left to the caller) when it could not: for a type whose template could not be made, the reason it
    // could not (a full disk, say).
    bool Copy(const board_type::BoardType& type, const std::filesystem::path& database, std::string* error) const;

private:
    // The template's bytes; none (`why` says why) when it could not be made.
    std::optional<std::string> Make(const board_type::BoardType& type, std::string& why);

    std::filesystem::path folder_;
    std::time_t start_;
    std::map<int32_t, std::string> bytes_;     // by type index
    std::map<int32_t, std::string> failures_;  // why a type's template could not be made, by type index
    DiagLogger log_;
};

}  // namespace kestal
