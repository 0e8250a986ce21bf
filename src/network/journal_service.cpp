/*
 * Runs the journal window's queries, acknowledgements and exports over one connection that is kept
 * between calls. Open checks that connection before each use and replaces it when needed, while
 * Availability works on a short-lived one of its own. The connection and its path are shared
 * without a lock, so calls must not overlap.
 */
#include "network/journal_service.h"

#include <algorithm>
#include <locale>
#include <stdexcept>
#include <system_error>

#include "journal/journal_csv.h"
#include "journal/journal_db.h"
#include "platform/output_file.h"

namespace kestal {

namespace {

constexpr const char* kNoJournalYet = "Журнал событий пока пуст: доступность неизвестна.";

// The locale of the operator's environment; the classic one when it names none the system knows.
std::locale UserLocale() {
    try {
        // The empty name selects the environment's locale and throws when that is not installed;
        // the fallback lets the export go on.
        return std::locale("");
    } catch (const std::runtime_error&) {
        return std::locale::classic();
    }
}

}  // namespace

JournalService::JournalService() = default;

JournalService::~JournalService() = default;

// The pointer stays owned by journal_ and is good only until the next Open or Close, so callers
// fetch it anew each time.
JournalDb* JournalService::Open(const std::filesystem::path& file) {
    if (file.empty()) return nullptr;  // no station's journal: SQLite would open a database of its own
    // A connection that met damage, or whose file the station's connection set aside meanwhile, is
    // opened again: on the new journal at the same path.
    if (!journal_ || file_ != file || !journal_->IsOpen() || journal_->Damaged() || journal_->Moved()) {
        journal_ = std::make_unique<JournalDb>(file, JournalDb::Access::Alongside);
        // Kept even when opening failed: the IsOpen test above makes the next call try again.
        file_ = file;
    }
    return journal_->IsOpen() ? journal_.get() : nullptr;
}

// Ask before the next Open, which replaces a damaged connection and the mark with it.
bool JournalService::MetDamage() const { return journal_ && journal_->Damaged(); }

void JournalService::Close() {
    journal_.reset();
    file_.clear();
}

JournalRows JournalService::Query(const std::filesystem::path& file, const EventFilter& filter, EventColumn column,
                                  bool ascending, size_t firstCount) {
    JournalRows rows;
    JournalDb* journal = Open(file);
    if (!journal) return rows;
    // Set before the query, so that no ids with open true means nothing matched.
    rows.open = true;
    rows.ids = journal->QueryIds(filter, column, ascending);
    // Keeps the range within the ids: with firstCount 100 and 30 ids, 30 events are fetched.
    const size_t first = std::min(firstCount, rows.ids.size());
    rows.first = journal->Fetch({rows.ids.begin(), rows.ids.begin() + static_cast<std::ptrdiff_t>(first)});
    return rows;
}

std::vector<JournalEvent> JournalService::Fetch(const std::filesystem::path& file, const std::vector<int64_t>& ids) {
    JournalDb* journal = Open(file);
    return journal ? journal->Fetch(ids) : std::vector<JournalEvent>{};
}

int JournalService::Acknowledge(const std::filesystem::path& file, const std::vector<int64_t>& ids, int64_t when,
                                const std::string& who) {
    JournalDb* journal = Open(file);
    return journal ? journal->Acknowledge(ids, when, who) : 0;
}

std::string JournalService::Availability(const std::filesystem::path& file, int unitId, int64_t now) {
    if (file.empty()) return kNoJournalYet;
    // Separate from journal_, so damage met here does not show in MetDamage.
    JournalDb journal(file, JournalDb::Access::ReadOnly);
    return journal.IsOpen() ? AvailabilityText(journal, unitId, now) : std::string(kNoJournalYet);
}

std::string JournalService::Export(const std::filesystem::path& file, const std::vector<int64_t>& ids,
                                   const std::filesystem::path& csv, int64_t now) {
    const std::vector<JournalEvent> events = Fetch(file, ids);
    return WriteOutputFile(csv, FormatJournalCsv(events, UserLocale(), now));
}

}  // namespace kestal
