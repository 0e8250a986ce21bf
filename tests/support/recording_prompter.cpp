/*
 * Records each message before any answer is given, with `question` telling Ask from Show. Queued
 * answers are used up front first, one for each question.
 */
#include "support/recording_prompter.h"

namespace kestal::testing {

void RecordingPrompter::Show(const std::string& text, const std::string& caption) {
    records.push_back({text, caption, false});
}

bool RecordingPrompter::Ask(const std::string& text, const std::string& caption) {
    records.push_back({text, caption, true});
    if (answers.empty()) return true;
    bool answer = answers.front();
    answers.pop_front();
    return answer;
}

}  // namespace kestal::testing
