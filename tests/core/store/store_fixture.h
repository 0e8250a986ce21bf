#pragma once
// The fixture of the store tests: the test catalogue, a temporary working folder, a recording
// prompter and a capture of the diagnostic log.
#include <gtest/gtest.h>

#include <ctime>

#include "core/store/store_test_support.h"
#include "store/db_store.h"
#include "support/log_capture.h"
#include "support/recording_prompter.h"
#include "support/temp_folder.h"

namespace kestal::testing {

class StoreTest : public ::testing::Test {
protected:
    const board_type::BoardType* alpha() const { return &catalogue.alpha(); }
    const board_type::BoardType* beta() const { return &catalogue.beta(); }
    std::filesystem::path Rrd(const std::string& rest) const { return tmp.path() / "rrd" / rest; }

    // A step boundary safely after the databases' creation, so that updates at it and at later
    // boundaries are accepted.
    static std::time_t Future() { return (std::time(nullptr) / 600 + 3) * 600; }

    // The warnings logged so far, and all of them in one text for failure messages.
    size_t Warnings() const { return log.Messages(boost::log::trivial::warning).size(); }
    std::string LogText() const {
        std::string text;
        for (const std::string& m : log.Messages()) text += m + "\n";
        return text;
    }

    TestCatalogue catalogue;
    TempFolder tmp;
    RecordingPrompter prompter;
    LogCapture log;
};

}  // namespace kestal::testing
