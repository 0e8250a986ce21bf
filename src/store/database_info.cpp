/*
 * Walks the linked list RRDtool gives for a database and keeps the last update's time and the data
 * sources' last values, passing over the rest. FileInfo fetches the list, has the wanted parts
 * copied out and then frees it, so the result never points into it.
 */
#include "store/database_info.h"

#include <rrd.h>

#include <string_view>

#include "store/rrd_error.h"

namespace kestal {

DatabaseInfo ReadDatabaseInfo(const rrd_info_t* info) {
    constexpr std::string_view kSource = "ds[";
    constexpr std::string_view kLastValue = "].last_ds";
    DatabaseInfo read;
    for (const rrd_info_t* entry = info; entry; entry = entry->next) {
        if (!entry->key) continue;
        const std::string_view key = entry->key;
        if (key == "last_update") {
            // The union member read has to match the entry's type; with another type the time
            // stays -1.
            if (entry->type == RD_I_CNT) read.lastUpdate = static_cast<long long>(entry->value.u_cnt);
            else if (entry->type == RD_I_INT) read.lastUpdate = entry->value.u_int;
        } else if (entry->type == RD_I_STR && entry->value.u_str && key.size() > kSource.size() + kLastValue.size() &&
                   key.substr(0, kSource.size()) == kSource &&
                   key.substr(key.size() - kLastValue.size()) == kLastValue) {
            // From "ds[temp].last_ds", 16 characters long, 3 go at the front and 9 at the end,
            // leaving "temp".
            const std::string_view name = key.substr(kSource.size(), key.size() - kSource.size() - kLastValue.size());
            read.lastValues.emplace(std::string(name), entry->value.u_str);
        }
    }
    return read;
}

std::optional<DatabaseInfo> FileInfo(const std::filesystem::path& file, DiagLogger& log) {
    rrd_info_t* info = rrd_info_r(file.c_str());
    TakeRrdError(log);
    if (!info) return std::nullopt;
    DatabaseInfo read = ReadDatabaseInfo(info);
    rrd_info_free(info);
    return read;
}

}  // namespace kestal
