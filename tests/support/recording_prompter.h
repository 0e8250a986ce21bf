#pragma once
// A Prompter for tests: records every message.
#include <string>
#include <vector>

#include "platform/prompter.h"

namespace kestal::testing {

struct PromptRecord {
    std::string text;
    std::string caption;
};

class RecordingPrompter : public Prompter {
public:
    void Show(const std::string& text, const std::string& caption) override;

    std::vector<PromptRecord> records;
};

}  // namespace kestal::testing
