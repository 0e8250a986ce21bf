// The alarm journal's cost. Two figures, each the median over runs:
//   poll    what one poll of N units adds for the journal: a poll in which a share of the units falls
//           silent and a number of readings leave their limits (every event begins), in one transaction
//   open    what the journal window does to open on a journal of E events and show its last screen:
//           the ids of every event sorted by begin, then the events of the last rows read
//
//           With --behind B, units 2..B+1 are reached through unit 1, and the poll's silent units are
//           1..B+1: the poll is measured twice, without the upstreams and with them (B silences then
//           suppressed by unit 1's), the verdict on each silence included
//
//   build/bin/bench_journal [--units N] [--silent N] [--out N] [--behind B] [--events E] [--runs R]
// Defaults: 10000 units, 1000 silent, 5000 readings out, none behind, 1000000 events, 5 runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "journal/alarm_tracker.h"
#include "journal/journal_db.h"
#include "journal_fill.h"
#include "network/poll/silent_upstream.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using kestal::JournalDb;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Options {
    int units = 10000;
    int silent = 1000;
    int out = 5000;
    int behind = 0;
    int events = 1000000;
    int runs = 5;
};

const std::string kBoard = "PSU-48";
const std::string kLabel = "Напряжение";

// One poll's observation: every unit with four boards of five readings; the first `silent` units
// silent, `out` readings of the others out of their limits when `fault`.
kestal::PollObservation Observe(const Options& options, const std::vector<std::string>& names, int64_t time,
                                bool fault) {
    kestal::PollObservation poll;
    poll.time = time;
    int outLeft = fault ? options.out : 0;
    for (int id = 1; id <= options.units; ++id) {
        const bool silent = fault && id <= options.silent;
        kestal::ObservedUnit unit;
        unit.id = id;
        unit.name = names[id - 1];
        unit.silent = silent;
        unit.startTime = 1'700'000'000;
        unit.boardsSeen = !silent;
        if (!silent)
            for (int slot = 1; slot <= 4; ++slot) unit.boards[slot] = kBoard;
        poll.units.push_back(std::move(unit));
    }
    for (const kestal::ObservedUnit& unit : poll.units) {
        if (unit.silent) continue;
        for (int slot = 1; slot <= 4; ++slot)
            for (int param = 0; param < 5; ++param) {
                const double value = outLeft-- > 0 ? 99.0 : 20.0;
                poll.readings.push_back(kestal::ObservedReading{unit.id, &names[unit.id - 1], slot, param, value,
                                                                {0, 40}, &kBoard, &kLabel, nullptr});
            }
    }
    return poll;
}

// The verdict the poll makes on each silence: suppressed by the topmost silent unit above it.
void Suppress(kestal::PollObservation& poll, const std::map<int, int>& upstreams) {
    if (upstreams.empty()) return;
    std::set<int> silent;
    for (const kestal::ObservedUnit& unit : poll.units)
        if (unit.silent) silent.insert(unit.id);
    for (kestal::ObservedUnit& unit : poll.units) {
        if (!unit.silent) continue;
        unit.suppressedBy = kestal::SilentUpstream(unit.id, silent, upstreams);
        if (unit.suppressedBy) unit.suppressedByName = &poll.units[unit.suppressedBy - 1].name;
    }
}

void BenchPoll(const Options& options, const fs::path& folder, const std::map<int, int>& upstreams,
               const char* label) {
    std::vector<std::string> names;
    for (int i = 1; i <= options.units; ++i) names.push_back("Блок " + std::to_string(i));
    std::vector<double> times;
    for (int run = 0; run < options.runs; ++run) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        JournalDb journal(folder / "journal.sqlite", JournalDb::Access::ReadWrite);
        kestal::AlarmTracker tracker(journal, {});
        const kestal::PollObservation quiet = Observe(options, names, 1'800'000'000, false);
        kestal::PollObservation faulty = Observe(options, names, 1'800'000'600, true);
        tracker.Record(quiet);  // the poll before: everything inside
        const auto start = Clock::now();
        Suppress(faulty, upstreams);
        const kestal::JournalChanges changes = tracker.Record(faulty);
        times.push_back(Ms(Clock::now() - start));
        if (run == 0) std::printf("  events begun: %d, alarms raised: %d\n", changes.begun, changes.raised);
    }
    std::printf("poll of %d units, %d silent, %d readings out%s: journal %.1f ms (median of %d; min %.1f, max %.1f)\n",
                options.units, options.silent, options.out, label, Median(times), options.runs,
                *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()));
}

void BenchOpen(const Options& options, const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "journal.sqlite";
    kestal::bench::FillJournal(file, options.events, 1'700'000'000);
    std::vector<double> times;
    for (int run = 0; run < options.runs; ++run) {
        const auto start = Clock::now();
        JournalDb journal(file, JournalDb::Access::Alongside);  // as the journal window opens it
        const std::vector<int64_t> ids = journal.QueryIds({}, kestal::EventColumn::Begin, false);
        const std::vector<int64_t> last(ids.end() - std::min<size_t>(ids.size(), 200), ids.end());
        const std::vector<kestal::JournalEvent> shown = journal.Fetch(last);
        times.push_back(Ms(Clock::now() - start));
        if (shown.size() != last.size()) std::printf("  short read: %zu of %zu\n", shown.size(), last.size());
    }
    std::printf("journal window on %d events, to its last screen: %.1f ms (median of %d; min %.1f, max %.1f)\n",
                options.events, Median(times), options.runs, *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()));
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (key == "--units") options.units = value;
        else if (key == "--silent") options.silent = value;
        else if (key == "--out") options.out = value;
        else if (key == "--events") options.events = value;
        else if (key == "--runs") options.runs = std::max(1, value);
        else if (key == "--behind") options.behind = std::clamp(value, 0, options.units - 1);
    }
    const fs::path folder = fs::temp_directory_path() / ("bench_journal." + std::to_string(::getpid()));
    if (options.behind > 0) {
        options.silent = options.behind + 1;
        std::map<int, int> upstreams;
        for (int id = 2; id <= options.behind + 1; ++id) upstreams[id] = 1;
        BenchPoll(options, folder, {}, ", no upstreams");
        const std::string label = ", " + std::to_string(options.behind) + " behind the silent unit 1";
        BenchPoll(options, folder, upstreams, label.c_str());
    } else {
        BenchPoll(options, folder, {}, "");
    }
    BenchOpen(options, folder);
    fs::remove_all(folder);
    return 0;
}
