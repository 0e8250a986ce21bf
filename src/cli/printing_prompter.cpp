/*
 * Writes messages to the given stream, flushing each at once, and counts notices and questions
 * alike in one counter.
 */
#include "cli/printing_prompter.h"

namespace kestal {

void PrintingPrompter::Show(const std::string& text, const std::string& caption) {
    out_ << caption << ": " << text << std::endl;
    ++shown;
}

bool PrintingPrompter::Ask(const std::string& text, const std::string& caption) {
    out_ << caption << ": " << text << " -> no (no operator to answer)" << std::endl;
    ++shown;
    return false;
}

}  // namespace kestal
