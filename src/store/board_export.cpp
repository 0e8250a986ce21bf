/*
 * Turns a board's stored history into CSV text in three steps: the board's parameters become an
 * rrd_xport command line, the call's result is copied into an ExportTable, and the table is
 * written out as text. RRDtool's own buffers are released before the table is returned, so
 * formatting works on plain copies.
 */
#include "store/board_export.h"

#include <rrd.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "store/rrd_error.h"

namespace kestal {

namespace {

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";
constexpr const char* kTimeHeader = "Время";
constexpr const char* kUnknownValue = "#N/A";
constexpr const char* kTimeFormat = "%d.%m.%y %H:%M:%S";

std::string LocalTimeText(std::time_t time) {
    std::tm local{};
    // A time that cannot be broken down is written as its plain number of seconds, so the row
    // keeps a time field.
    if (!localtime_r(&time, &local)) return std::to_string(static_cast<long long>(time));
    char text[64];
    const size_t n = std::strftime(text, sizeof text, kTimeFormat, &local);
    return std::string(text, n);
}

// The locale's decimal separator without its digit grouping: a spreadsheet reads "3 274,97" as text.
class DecimalPointOnly : public std::numpunct<char> {
public:
    explicit DecimalPointOnly(char point) : point_(point) {}

protected:
    char do_decimal_point() const override { return point_; }
    std::string do_grouping() const override { return {}; }

private:
    char point_;
};

}  // namespace

std::vector<std::string> ExportArguments(const BoardDb& board, int64_t start, int64_t end) {
    std::vector<std::string> args = {"xport"};
    if (!board.daemon.empty()) args.push_back("--daemon=" + board.daemon);
    for (const board_type::BoardParam& p : board.type->params) {
        const std::string& n = p.name;
        // The name is both the variable and the data source; the escaped path is needed because
        // ':' separates the fields.
        args.push_back("DEF:" + n + "=" + board.graphPath + ":" + n + ":AVERAGE");
        args.push_back("XPORT:" + n + ":\"" + n + "\"");
        args.push_back("-s " + std::to_string(start));
        args.push_back("-e " + std::to_string(end));
    }
    return args;
}

size_t ExportTable::Rows() const {
    // Guards the division against a zero step and keeps a negative span from becoming a huge
    // unsigned count. From 1000 to 1900 with step 300 there are 3 rows.
    if (step == 0 || end <= start) return 0;
    return static_cast<size_t>(end - start) / step;
}

ExportTable RunExport(std::vector<std::string> arguments, DiagLogger& log, std::string& error) {
    std::vector<char*> argv;
    // The pointers lead into the strings of `arguments`, which must stay unchanged until rrd_xport
    // returns.
    for (std::string& a : arguments) argv.push_back(a.data());
    ExportTable table;
    int rows = 0;
    unsigned long columns = 0;
    char** legends = nullptr;
    rrd_value_t* values = nullptr;
    const int status = rrd_xport(static_cast<int>(argv.size()), argv.data(), &rows, &table.start, &table.end,
                                 &table.step, &columns, &legends, &values);
    error = TakeRrdError(log);
    // A failure without a text gets a general one, so that `error` alone tells success from
    // failure below.
    if (status != 0 && error.empty()) {
        error = "RRDtool could not export the data";
        DIAG_LOG(log, warning) << error;
    }
    if (legends) {
        for (unsigned long c = 0; c < columns; ++c) {
            if (!legends[c]) continue;
            table.legends.emplace_back(legends[c]);
            rrd_freemem(legends[c]);
        }
        rrd_freemem(legends);
    }
    if (values) {
        if (error.empty()) table.values.assign(values, values + table.Rows() * columns);
        rrd_freemem(values);
    }
    if (!error.empty()) return ExportTable{};
    return table;
}

std::string FormatCsv(const ExportTable& table, const std::locale& locale) {
    std::ostringstream out;
    // The new locale owns the facet and deletes it; only the number punctuation differs from
    // `locale`.
    out.imbue(std::locale(locale, new DecimalPointOnly(std::use_facet<std::numpunct<char>>(locale).decimal_point())));
    out << kByteOrderMark << kTimeHeader << ';';
    for (const std::string& legend : table.legends) out << legend << ';';
    out << '\n';
    const size_t columns = table.legends.size();
    // Never reads past the values: 7 values in 2 columns give at most 3 rows. Without columns,
    // rows hold just their time.
    const size_t rows = columns ? std::min(table.Rows(), table.values.size() / columns) : table.Rows();
    for (size_t i = 0; i < rows; ++i) {
        out << LocalTimeText(table.start + static_cast<std::time_t>(i * table.step)) << ';';
        for (size_t c = 0; c < columns; ++c) {
            const double value = table.values[i * columns + c];
            if (std::isnan(value))
                out << kUnknownValue;
            else
                out << value;
            out << ';';
        }
        out << '\n';
    }
    return out.str();
}

}  // namespace kestal
