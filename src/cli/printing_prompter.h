#pragma once
// The command line's Prompter: every message the window would show in a box is printed on the error
// output, "caption: text".
#include <ostream>

#include "platform/prompter.h"

namespace kestal {

class PrintingPrompter : public Prompter {
public:
    explicit PrintingPrompter(std::ostream& out) : out_(out) {}

    void Show(const std::string& text, const std::string& caption) override;

    // How many messages were printed.
    int shown = 0;

private:
    std::ostream& out_;
};

}  // namespace kestal
