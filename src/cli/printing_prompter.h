#pragma once
// The command line's Prompter: every message the window would show in a box is printed on the error
// output, "caption: text". Nobody is there to answer a question, so every question is printed with the
// answer and answered No: the core asks before it changes something, and No always leaves things as
// they are.
#include <ostream>

#include "platform/prompter.h"

namespace kestal {

class PrintingPrompter : public Prompter {
public:
    explicit PrintingPrompter(std::ostream& out) : out_(out) {}

    void Show(const std::string& text, const std::string& caption) override;
    bool Ask(const std::string& text, const std::string& caption) override;

    // How many messages were printed.
    int shown = 0;

private:
    std::ostream& out_;
};

}  // namespace kestal
