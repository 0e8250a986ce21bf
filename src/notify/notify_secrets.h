#pragma once
// The channels' secrets file, data/notify_secrets.ini: lines "NAME.password=", "NAME.token=",
// "NAME.header=", the value everything after the first '=' as it stands (blanks included); blank lines
// and lines beginning with '#' or ';' skipped. It is read only while nobody but its owner may read it
// (mode 0600 or narrower) and written with mode 0600. No secret ever reaches a problem text: a line is
// named by its number and its key.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "notify/notify_settings.h"

namespace kestal {

struct NotifySecretsFile {
    std::map<std::string, ChannelSecrets> secrets;  // by channel name
    std::vector<std::string> problems;
    bool refused = false;  // there is a file, but it was not read (others may read it, or it is no file)
};

// A missing file gives no secrets and no problems.
NotifySecretsFile ReadNotifySecrets(const std::filesystem::path& path);

// The file's bytes for these secrets: the ones not empty, by channel name.
std::string FormatNotifySecrets(const std::map<std::string, ChannelSecrets>& secrets);

// True when the file exists and its group or others may read or write it.
bool OthersMayReadSecrets(const std::filesystem::path& path);

}  // namespace kestal
