/*
 * Reads per-unit timing lines into a map by id, writes the map back as text, and lays one unit's
 * entry over the station's timing. A line passes three checks in turn, its shape, its name and id,
 * then its value's range, and reaches the map only after the last. A line that fails is skipped
 * and the first such line is reported. The two keys of a unit are read independently, so either
 * may be present alone.
 */
#include "network/unit_snmp_file.h"

#include <algorithm>
#include <string_view>

#include "platform/text_file.h"

namespace kestal {

namespace {

constexpr const char* kShapeExpected =
    "ожидалось «timeout_ms.<номер блока>=<мс>» или «retries.<номер блока>=<число повторов>»";

// Gives a view into the caller's text, not a copy, so that text must outlive it. Text of blanks
// only gives an empty view.
std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A whole number written with digits only (a minus before them for the id): "8 ms" or "0x10" is none.
std::optional<int> WholeNumber(std::string_view text, bool signedAllowed) {
    // The minus is taken off only for the digit check; the parse below gets the whole text, so
    // "-5" gives -5. A lone "-" leaves no digits and is refused.
    std::string_view digits = text;
    if (signedAllowed && !digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return ParseLeadingInt(text);
}

}  // namespace

UnitSnmpFile ReadUnitSnmpFile(const std::filesystem::path& path) {
    UnitSnmpFile file;
    const std::optional<std::vector<std::string>> lines = ReadLines(path);
    if (!lines) return file;
    for (size_t i = 0; i < lines->size(); ++i) {
        const int number = static_cast<int>(i + 1);
        // Keeps the first damage only; later calls leave it as it is. The caller must still
        // `continue`, as this does not leave the loop.
        const auto damaged = [&](std::string what) {
            if (!file.damage) file.damage = FileDamage{number, std::move(what)};
        };
        const std::string_view line = Trimmed((*lines)[i]);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        const size_t equals = line.find('=');
        // Without '=' this takes the whole line, since substr accepts npos as a length; the test
        // below then refuses it.
        const std::string_view key = Trimmed(line.substr(0, equals));
        const size_t dot = key.find('.');
        if (equals == std::string_view::npos || dot == std::string_view::npos) {
            damaged(kShapeExpected);
            continue;
        }
        const std::string_view name = key.substr(0, dot);
        // The key is split at its first dot and the rest must be a number throughout:
        // "retries.1.2" leaves "1.2" and is damage.
        const std::optional<int> id = WholeNumber(key.substr(dot + 1), /*signedAllowed=*/true);
        if ((name != "timeout_ms" && name != "retries") || !id) {
            damaged(kShapeExpected);
            continue;
        }
        // A value that is no number comes out empty and is reported below with the same message as
        // one out of range.
        const std::optional<int> value = WholeNumber(Trimmed(line.substr(equals + 1)), /*signedAllowed=*/false);
        if (name == "timeout_ms") {
            if (!value || *value < kMinSnmpTimeoutMs || *value > kMaxSnmpTimeoutMs) {
                damaged("время ожидания блока " + std::to_string(*id) + " должно быть от " +
                        std::to_string(kMinSnmpTimeoutMs) + " до " + std::to_string(kMaxSnmpTimeoutMs) + " мс");
                continue;
            }
            // The entry is made only here, after the range check, so a bad line leaves no empty
            // entry behind. "timeout_ms.7=800" and "retries.7=2" fill the same entry in either
            // order; a repeated key takes the last good value.
            file.entries[*id].timeoutMs = *value;
        } else {
            if (!value || *value < kMinSnmpRetries || *value > kMaxSnmpRetries) {
                damaged("число повторов блока " + std::to_string(*id) + " должно быть от " +
                        std::to_string(kMinSnmpRetries) + " до " + std::to_string(kMaxSnmpRetries));
                continue;
            }
            file.entries[*id].retries = *value;
        }
    }
    return file;
}

// An entry with neither value writes no line and so is gone at the next read. Values are not
// checked here: they must be within the limits ReadUnitSnmpFile accepts to be read back.
std::string FormatUnitSnmpFile(const UnitSnmpEntries& entries) {
    std::string text;
    for (const auto& [id, entry] : entries) {
        if (entry.timeoutMs) text += "timeout_ms." + std::to_string(id) + "=" + std::to_string(*entry.timeoutMs) + "\n";
        if (entry.retries) text += "retries." + std::to_string(id) + "=" + std::to_string(*entry.retries) + "\n";
    }
    return text;
}

SnmpTiming TimingOf(const UnitSnmpEntry& entry, const SnmpTiming& station) {
    SnmpTiming timing = station;
    if (entry.timeoutMs) timing.timeout = std::chrono::milliseconds(*entry.timeoutMs);
    // Tests whether a value is present, not whether it is nonzero: an entry with 0 retries
    // replaces a station value of 3 with 0.
    if (entry.retries) timing.retries = *entry.retries;
    return timing;
}

}  // namespace kestal
