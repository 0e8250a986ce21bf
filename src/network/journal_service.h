#pragma once
// JournalService: what the window asks of the alarm journal (data/journal.sqlite): the events a filter
// takes in the order asked for, the events themselves, acknowledgements, a unit's availability and the
// export of events to CSV. StationCore runs it on a thread of its own beside the node list's, so that
// the journal window answers while a poll runs; the poll writes through the node list's own
// connection. Every answer is plain data.
//
// Threads: one thread uses an object (one connection: journal/journal_db.h).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/event_filter.h"
#include "model/journal_event.h"
#include "network/journal_rows.h"

namespace kestal {

class JournalDb;

// Not copyable: it holds its connection.
class JournalService {
public:
    JournalService();
    ~JournalService();

    // The events of the journal `file` that `filter` takes, sorted by `column` (ties by id), with the
    // events of the first `firstCount` of them. The journal is the station's: this connection beside it
    // creates none (rows.open false while there is none).
    JournalRows Query(const std::filesystem::path& file, const EventFilter& filter, EventColumn column,
                      bool ascending, size_t firstCount);
    // The events of these ids, in the same order; ids no longer there are left out.
    std::vector<JournalEvent> Fetch(const std::filesystem::path& file, const std::vector<int64_t>& ids);
    // Acknowledges, at `when` in the name of the operator `who`, the events not yet acknowledged among
    // `ids`; returns how many.
    int Acknowledge(const std::filesystem::path& file, const std::vector<int64_t>& ids, int64_t when,
                    const std::string& who);
    // What the unit dialog says of a unit's availability at `now` (journal/journal_db.h's
    // AvailabilityText); read through a read-only connection, so that a station without a journal gets
    // none: then a line saying that availability is not known.
    std::string Availability(const std::filesystem::path& file, int unitId, int64_t now);
    // Writes the events of these ids to the CSV file `csv` (journal/journal_csv.h) in the user's locale
    // with durations up to `now`: "" when written, else why not. Nothing is left behind when it fails.
    std::string Export(const std::filesystem::path& file, const std::vector<int64_t>& ids,
                       const std::filesystem::path& csv, int64_t now);
    // True when the last call met a damaged journal: its answer is not to be trusted, and the station's
    // own connection should check the journal and set it aside (NodeList::CheckJournal). This
    // connection never sets it aside itself.
    bool MetDamage() const;
    // Closes the connection (on the thread that used it).
    void Close();

private:
    // The connection to `file`, opened (again) when there is none to it; null when it cannot be opened
    // (also for no file: the view before the node list was built names none).
    JournalDb* Open(const std::filesystem::path& file);

    std::filesystem::path file_;
    std::unique_ptr<JournalDb> journal_;
};

}  // namespace kestal
