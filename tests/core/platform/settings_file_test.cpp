/*
 * Checks how settings are read from a file of key=value lines and how a bad value is described to
 * the user. The reader keeps each setting's line number, and the message builder uses that number
 * to point at the line.
 */
#include "platform/settings_file.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace kestal {
namespace {

// "number:key=value" per setting of the file.
std::vector<std::string> Settings(const std::filesystem::path& file) {
    std::vector<std::string> settings;
    for (const SettingLine& line : ReadSettingsFile(file))
        settings.push_back(std::to_string(line.number) + ":" + line.key + "=" + line.value);
    return settings;
}

TEST(SettingsFile, KeepsTheLineNumberOfEverySetting) {
    testing::TempFolder tmp;
    testing::WriteFileBytes(tmp / "x.ini", "# note\r\n\r\n a = 1 \r\nno equals\r\n;b=2\r\nb==3\r\nc=");
    EXPECT_EQ(Settings(tmp / "x.ini"), (std::vector<std::string>{"3:a=1", "6:b==3", "7:c="}));
    EXPECT_TRUE(Settings(tmp / "missing.ini").empty());
}

TEST(SettingsFile, BadValueTextNamesFileLineKeyAndDefault) {
    const SettingLine line{"key", "v 1", 4};
    EXPECT_EQ(BadValueText("/data/x.ini", line, "от 1 до 9", "5"),
              "x.ini, строка 4: неверное значение key=v 1 (допустимо от 1 до 9); используется 5");
    // For a secret the message leaves out the value but still names the key and line.
    EXPECT_EQ(BadValueText("/data/x.ini", line, "от 1 до 9", "5", /*secret=*/true),
              "x.ini, строка 4: неверное значение key (допустимо от 1 до 9); используется 5");
}
}  // namespace
}  // namespace kestal
