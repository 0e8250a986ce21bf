/*
 * Runs `rrdtool lastupdate` on a database and parses the text it prints. Both public functions go
 * through LastUpdateLines, which drops blank lines, so that the data-source names are the first
 * line and the newest values the last. Each call runs rrdtool again; nothing is kept in between.
 */
#include "support/rrd_reading.h"

#include <sstream>

#include "support/run_process.h"

namespace kestal::testing {

namespace {

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// "rrdtool lastupdate" prints the data-source names, a blank line and "time: v1 v2 ...".
std::vector<std::string> LastUpdateLines(const std::filesystem::path& rrdFile) {
    ProcessResult run = RunProcess({"/usr/bin/rrdtool", "lastupdate", rrdFile.string()});
    std::vector<std::string> lines;
    if (run.status != 0) return lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

}  // namespace

std::vector<std::string> LastUpdate(const std::filesystem::path& rrdFile) {
    std::vector<std::string> lines = LastUpdateLines(rrdFile);
    // One line alone would be the header, which must not be taken for values.
    if (lines.size() < 2) return {};
    const std::string& values = lines.back();
    size_t colon = values.find(':');
    if (colon == std::string::npos) return {};
    std::vector<std::string> texts = Words(values.substr(colon + 1));
    // rrdtool prints what it stored ("48.000000" or "48"); compare numbers by value.
    for (std::string& text : texts) {
        // "U" stands for an unknown value; std::stod would throw on it.
        if (text == "U") continue;
        std::ostringstream normal;
        // The stream's default format drops trailing zeros and keeps six significant digits:
        // "1.2100000000e+01" becomes "12.1".
        normal << std::stod(text);
        text = normal.str();
    }
    return texts;
}

std::vector<std::string> DataSources(const std::filesystem::path& rrdFile) {
    std::vector<std::string> lines = LastUpdateLines(rrdFile);
    return lines.empty() ? std::vector<std::string>{} : Words(lines.front());
}

}  // namespace kestal::testing
