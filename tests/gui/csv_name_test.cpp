// The export's file name: before, a name typed without ".csv" was written as it stood.
#include <gtest/gtest.h>

#include "ui/history_commands.h"

namespace kestal {
namespace {

TEST(ExportFileName, GetsTheCsvExtensionWhenItHasNone) {
    const std::pair<std::string, std::string> cases[] = {
        {"/st/отчёт", "/st/отчёт.csv"},
        {"/st/отчёт.csv", "/st/отчёт.csv"},
        {"/st/REPORT.CSV", "/st/REPORT.CSV"},
        {"/st/data.txt", "/st/data.txt.csv"},
        {"/st/v1.2", "/st/v1.2.csv"},
    };
    for (const auto& [typed, written] : cases) EXPECT_EQ(WithCsvExtension(typed), written) << typed;
}

}  // namespace
}  // namespace kestal
