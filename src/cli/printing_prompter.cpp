/*
 * Prints each message to the given stream, flushes it and counts it.
 */
#include "cli/printing_prompter.h"

namespace kestal {

void PrintingPrompter::Show(const std::string& text, const std::string& caption) {
    out_ << caption << ": " << text << std::endl;
    ++shown;
}

}  // namespace kestal
