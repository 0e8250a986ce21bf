#pragma once
// Opens a web address in the desktop's browser through xdg-open, without waiting for it. xdg-open
// tells that it found no browser to start only by its exit status: when it ends with a failure, or
// cannot be started at all, the operator is told "Не удалось открыть браузер: <address>".
#include <string>

namespace kestal {

void OpenInBrowser(const std::string& address);

}  // namespace kestal
