/*
 * Keeps each shown message with its caption, in call order.
 */
#include "support/recording_prompter.h"

namespace kestal::testing {

void RecordingPrompter::Show(const std::string& text, const std::string& caption) {
    records.push_back({text, caption});
}

}  // namespace kestal::testing
