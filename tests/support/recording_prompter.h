#pragma once
// A Prompter for tests: records every message and answers questions from a queue (Yes when empty).
#include <deque>
#include <string>
#include <vector>

#include "platform/prompter.h"

namespace kestal::testing {

struct PromptRecord {
    std::string text;
    std::string caption;
    bool question = false;
};

class RecordingPrompter : public Prompter {
public:
    void Show(const std::string& text, const std::string& caption) override;
    bool Ask(const std::string& text, const std::string& caption) override;

    std::vector<PromptRecord> records;
    std::deque<bool> answers;
};

}  // namespace kestal::testing
