/*
 * Reads the maintenance periods from their key=value file, keeps them in memory and writes them
 * back. Reading first gathers lines by period number, then Assemble turns each set of lines into a
 * period or a problem, so one bad period does not stop the others. MaintenanceSchedule must Read
 * before it can Write; Add and RemoveIf change memory only, and Write puts the result on disk.
 * Damage found by Read is remembered until a Write succeeds.
 */
#include "network/maintenance/maintenance_schedule.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "platform/atomic_file.h"
#include "platform/local_time.h"
#include "platform/settings_file.h"

namespace kestal {

namespace {

constexpr std::string_view kPeriodPrefix = "period.";
constexpr const char* kLocalTimeFormat = "%Y-%m-%d %H:%M";

// Takes the whole text or nothing: "12" gives 12, while "12a", " 12", "0", "-3", an empty text and
// a number too large for int give nullopt.
std::optional<int> ReadPositive(std::string_view text) {
    int value = 0;
    auto [stop, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || stop != text.data() + text.size() || text.empty() || value <= 0) return std::nullopt;
    return value;
}

// The lines of one period, as the file gave them.
struct PeriodLines {
    int firstLine = 0;
    std::map<std::string, SettingLine> fields;
};

// The period those lines describe, or what is wrong with them.
struct ReadPeriod {
    MaintenancePeriod period;
    std::string problem;
    int line = 0;
};

ReadPeriod Assemble(int number, const PeriodLines& lines) {
    ReadPeriod read;
    read.period.number = number;
    read.line = lines.firstLine;
    auto field = [&lines](const char* name) -> const SettingLine* {
        auto found = lines.fields.find(name);
        return found == lines.fields.end() ? nullptr : &found->second;
    };
    // Returns a copy of `read` that may be half filled, so the caller must look at `problem`
    // before using the period.
    auto fail = [&read](const SettingLine* at, std::string what) {
        if (at) read.line = at->number;
        read.problem = "период " + std::to_string(read.period.number) + ": " + what;
        return read;
    };
    const SettingLine* unit = field("unit");
    const SettingLine* group = field("group");
    const SettingLine* all = field("all");
    // Each comparison adds 0 or 1, so both no target and two targets fail. Past this check `all`
    // cannot be null when `unit` and `group` are, which lets the last branch below dereference it.
    if ((unit != nullptr) + (group != nullptr) + (all != nullptr) != 1)
        return fail(nullptr, "нужен ровно один из ключей unit, group, all");
    if (unit) {
        const std::optional<int> id = ReadPositive(unit->value);
        if (!id) return fail(unit, "неверный номер блока «" + unit->value + "»");
        const SettingLine* name = field("unit_name");
        read.period.target = MaintenanceTarget::Unit(*id, name ? name->value : std::string());
    } else if (group) {
        if (group->value.empty()) return fail(group, "не названа группа");
        read.period.target = MaintenanceTarget::Group(group->value);
    } else if (all->value != "yes") {
        return fail(all, "ожидалось all=yes");
    }
    const SettingLine* from = field("from");
    const SettingLine* to = field("to");
    const SettingLine* days = field("days");
    const SettingLine* time = field("time");
    const bool once = from || to;
    const bool weekly = days || time;
    // Equal flags mean neither form or a mix of both: `from` with `days` sets both and fails, as
    // does a period with no time keys. One form is left, and each branch then asks for its second
    // key.
    if (once == weekly) return fail(nullptr, "нужны либо from и to, либо days и time");
    if (once) {
        if (!from || !to) return fail(from ? from : to, "нужны и from, и to");
        const std::optional<int64_t> start = ParseLocalTimeText(from->value);
        if (!start) return fail(from, "неверное время «" + from->value + "»");
        const std::optional<int64_t> end = ParseLocalTimeText(to->value);
        if (!end) return fail(to, "неверное время «" + to->value + "»");
        read.period.from = *start;
        read.period.to = *end;
    } else {
        if (!days || !time) return fail(days ? days : time, "нужны и days, и time");
        const std::optional<Weekdays> parsed = ParseWeekdays(days->value);
        if (!parsed) return fail(days, "неверные дни недели «" + days->value + "»");
        const std::optional<std::pair<int, int>> span = ParseTimeSpan(time->value);
        if (!span) return fail(time, "неверное время «" + time->value + "»");
        read.period.weekly = true;
        read.period.days = *parsed;
        read.period.startMinute = span->first;
        read.period.endMinute = span->second;
    }
    if (const std::string problem = MaintenanceTimeProblem(read.period); !problem.empty())
        return fail(once ? to : time, problem);
    if (const SettingLine* comment = field("comment")) read.period.comment = comment->value;
    if (const SettingLine* by = field("by")) read.period.by = by->value;
    return read;
}

}  // namespace

MaintenanceFile ReadMaintenanceFile(const std::filesystem::path& path) {
    MaintenanceFile file;
    // Ordered by number, so the periods come out ascending wherever their lines stand in the file,
    // and the lines of one period need not be adjacent.
    std::map<int, PeriodLines> byNumber;
    auto damage = [&file](int line, std::string what) {
        if (!file.damage || line < file.damage->line) file.damage = FileDamage{line, std::move(what)};
    };
    for (SettingLine& line : ReadSettingsFile(path)) {
        if (line.key == "next") {
            if (const std::optional<int> next = ReadPositive(line.value)) file.nextNumber = std::max(file.nextNumber, *next);
            else damage(line.number, "неверное значение next=" + line.value);
            continue;
        }
        if (line.key.rfind(kPeriodPrefix, 0) != 0) continue;  // not ours: ignored
        const std::string_view rest = std::string_view(line.key).substr(kPeriodPrefix.size());
        const size_t dot = rest.find('.');
        // With "period.3.unit" `rest` is "3.unit" and the number 3; "period.3" has no second dot
        // and "period.x.unit" no number, so both are damage.
        const std::optional<int> number = dot == std::string_view::npos ? std::nullopt : ReadPositive(rest.substr(0, dot));
        if (!number) {
            ++file.damagedPeriods;
            damage(line.number, "ключ без номера периода «" + line.key + "»");
            continue;
        }
        PeriodLines& lines = byNumber[*number];
        if (lines.firstLine == 0) lines.firstLine = line.number;
        // Copied out before the move, because `rest` points into line.key. A key given twice keeps
        // its later line.
        const std::string name(rest.substr(dot + 1));
        lines.fields[name] = std::move(line);
    }
    for (const auto& [number, lines] : byNumber) {
        // Must come before the problem check, or a damaged period's number could be handed out
        // again.
        file.nextNumber = std::max(file.nextNumber, number + 1);
        ReadPeriod read = Assemble(number, lines);
        if (!read.problem.empty()) {
            ++file.damagedPeriods;
            damage(read.line, read.problem);
            continue;
        }
        file.periods.push_back(std::move(read.period));
    }
    return file;
}

// Mirrors the keys Assemble reads: one target, one form of time, and the optional keys only when
// they hold something.
std::string FormatMaintenanceFile(const std::vector<MaintenancePeriod>& periods, int nextNumber) {
    std::string text =
        "# Maintenance periods of the station: the units, groups or the whole network whose alarms are quiet\n"
        "# while a period runs. Written by the station; see README.md.\n"
        "next=" + std::to_string(nextNumber) + "\n";
    for (const MaintenancePeriod& period : periods) {
        const std::string key = std::string(kPeriodPrefix) + std::to_string(period.number) + ".";
        auto line = [&text, &key](const char* name, const std::string& value) { text += key + name + "=" + value + "\n"; };
        switch (period.target.kind) {
            case MaintenanceTarget::Kind::Unit:
                line("unit", std::to_string(period.target.unit));
                if (!period.target.name.empty()) line("unit_name", period.target.name);
                break;
            case MaintenanceTarget::Kind::Group: line("group", period.target.name); break;
            case MaintenanceTarget::Kind::Network: line("all", "yes"); break;
        }
        if (period.weekly) {
            line("days", WeekdaysText(period.days));
            line("time", TimeOfDayText(period.startMinute) + "-" + TimeOfDayText(period.endMinute));
        } else {
            // Seconds are written only when there are any: the usual period reads as typed.
            const char* format = period.from % 60 || period.to % 60 ? "%Y-%m-%d %H:%M:%S" : kLocalTimeFormat;
            line("from", LocalTimeText(period.from, format));
            line("to", LocalTimeText(period.to, format));
        }
        if (!period.comment.empty()) line("comment", period.comment);
        if (!period.by.empty()) line("by", period.by);
    }
    return text;
}

std::optional<FileDamage> MaintenanceSchedule::Read() {
    MaintenanceFile file = ReadMaintenanceFile(file_);
    periods_ = std::move(file.periods);
    nextNumber_ = file.nextNumber;
    // Set whatever the file held: a missing or damaged one also counts as read, so Write may then
    // replace it.
    loaded_ = true;
    damaged_ = file.damage.has_value();
    if (file.damage && file.damagedPeriods > 1)
        file.damage->what += " (повреждённых периодов: " + std::to_string(file.damagedPeriods) + ")";
    return file.damage;
}

// The pointer leads into periods_, so Read, Add or a removal can invalidate it.
const MaintenancePeriod* MaintenanceSchedule::Find(int number) const {
    auto found = std::find_if(periods_.begin(), periods_.end(),
                              [number](const MaintenancePeriod& period) { return period.number == number; });
    return found == periods_.end() ? nullptr : &*found;
}

int MaintenanceSchedule::Add(MaintenancePeriod period) {
    // Replaces whatever number the caller set. The counter does not go back on removal, so a
    // removed period's number is not reused.
    period.number = nextNumber_++;
    periods_.push_back(std::move(period));
    return periods_.back().number;
}

bool MaintenanceSchedule::Remove(int number) {
    return RemoveIf([number](const MaintenancePeriod& period) { return period.number == number; });
}

bool MaintenanceSchedule::RemoveIf(const std::function<bool(const MaintenancePeriod&)>& drop) {
    const size_t before = periods_.size();
    periods_.erase(std::remove_if(periods_.begin(), periods_.end(), drop), periods_.end());
    return periods_.size() != before;
}

bool MaintenanceSchedule::Write() {
    // periods_ is empty before Read, and writing it would wipe the periods already in the file.
    if (!loaded_) return false;
    // The damaged file keeps its name until its replacement is written whole.
    if (damaged_) KeepCopyOfDamagedFile(file_);
    if (!WriteFileAtomically(file_, FormatMaintenanceFile(periods_, nextNumber_))) return false;
    // Cleared only after success, so that a failed write leaves the next attempt to keep the copy
    // again.
    damaged_ = false;
    return true;
}

}  // namespace kestal
