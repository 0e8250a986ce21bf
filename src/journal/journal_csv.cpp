/*
 * Builds the whole CSV as one string in memory: FormatJournalCsv puts the byte order mark and
 * header first, then one row per event in the order given. Names and other free text pass through
 * Field for quoting, times through CsvTime, and decimal values through a NumberWriter made once
 * per call from the caller's locale.
 */
#include "journal/journal_csv.h"

#include <ctime>
#include <iomanip>
#include <sstream>

namespace kestal {
namespace {

// Text without a special character is returned unchanged; otherwise a"b;c becomes "a""b;c".
std::string Field(const std::string& text) {
    if (text.find_first_of(";\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string CsvTime(int64_t when) { return LocalTimeText(when, "%d.%m.%y %H:%M:%S"); }

// A number with the locale's decimal separator, two digits after it, no grouping.
class NumberWriter {
public:
    // Only the decimal separator is taken from the locale. The digits are written in the classic
    // locale, so 1234.5 gives 1234,50 under a comma locale, without grouping.
    explicit NumberWriter(const std::locale& locale) {
        const auto& punct = std::use_facet<std::numpunct<char>>(locale);
        point_ = punct.decimal_point();
    }
    std::string operator()(double value) const {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out << std::fixed << std::setprecision(2) << value;
        std::string text = out.str();
        if (const size_t dot = text.find('.'); dot != std::string::npos) text[dot] = point_;
        return text;
    }

private:
    char point_ = '.';
};

}  // namespace

std::string FormatJournalCsv(const std::vector<JournalEvent>& events, const std::locale& locale, int64_t now) {
    const NumberWriter number(locale);
    std::string csv = "\xEF\xBB\xBF";
    csv += "Начало;Конец;Длительность;Блок;Место;Плата;Параметр;Событие;Худшее значение;Нижняя граница;"
           "Верхняя граница;Состояние;Квитировал;Отметки;\n";
    for (const JournalEvent& event : events) {
        // Events of other kinds leave both limit cells empty; the separators are still written,
        // which keeps the columns aligned.
        const bool reading = event.kind == EventKind::OutOfLimits;
        csv += CsvTime(event.begin) + ";" + (event.end ? CsvTime(*event.end) : "") + ";" + DurationText(event, now) +
               ";" + Field(event.unitName) + ";" + (event.slot ? std::to_string(event.slot) : "") + ";" +
               Field(event.board) + ";" + Field(event.parameter) + ";" + EventKindText(event.kind) + ";" +
               (event.worst ? number(*event.worst) : "") + ";" + (reading ? number(event.limits.first) : "") + ";" +
               (reading ? number(event.limits.second) : "") + ";" + EventStateText(event) + ";" +
               Field(event.ackedBy) + ";" + Field(EventMarksText(event)) + ";\n";
    }
    return csv;
}

}  // namespace kestal
