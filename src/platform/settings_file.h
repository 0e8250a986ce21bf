#pragma once
// The station's small settings files: lines "key=value", blanks around either ignored, blank lines
// and lines beginning with '#' or ';' skipped, lines without '=' ignored. What a key means and which
// values it takes is up to the reader; a value the reader cannot use is told to the operator in one
// sentence (BadValueText) and the key takes its default.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/prompter.h"

namespace kestal {

struct SettingLine {
    std::string key;
    std::string value;
    int number = 0;  // 1-based line number in the file
};

// The settings of the file in line order; empty when the file cannot be read.
std::vector<SettingLine> ReadSettingsFile(const std::filesystem::path& path);
// The same; `shapeless` gets the numbers of the lines that are neither blank, a comment nor
// "key=value", for a reader to whom such a line is damage.
std::vector<SettingLine> ReadSettingsFile(const std::filesystem::path& path, std::vector<int>& shapeless);

// What a settings file gave: the values (defaults where the file says nothing usable) and one sentence
// for the operator, UTF-8, per value that could not be used.
template <class Values>
struct LoadedSettings {
    Values values;
    std::vector<std::string> problems;
};

// "<file name>, строка N: неверное значение key=value (допустимо <allowed>); используется <used>".
// `secret`: a credential, whose value is left out of the sentence (only the key is named).
std::string BadValueText(const std::filesystem::path& file, const SettingLine& line, std::string_view allowed,
                         std::string_view used, bool secret = false);

// Shows every problem to the operator as a warning, in order, and gives the values.
template <class Values>
Values ShowProblems(LoadedSettings<Values> loaded, Prompter& prompter) {
    for (const std::string& problem : loaded.problems) prompter.Show(problem, kCaptionWarning);
    return std::move(loaded.values);
}

}  // namespace kestal
