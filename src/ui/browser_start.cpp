#include "ui/browser_start.h"

#include <wx/log.h>
#include <wx/process.h>
#include <wx/utils.h>

#include "platform/prompter.h"
#include "ui/message_box.h"

namespace kestal {

namespace {

std::string FailedText(const std::string& address) { return "Не удалось открыть браузер: " + address; }

// Lives until xdg-open ends, then tells a failure and goes.
class BrowserStart : public wxProcess {
public:
    explicit BrowserStart(std::string address) : address_(std::move(address)) {}

    void OnTerminate(int, int status) override {
        if (status != 0) ShowNotice(FailedText(address_), kCaptionWarning);
        delete this;
    }

private:
    std::string address_;
};

}  // namespace

void OpenInBrowser(const std::string& address) {
    auto* start = new BrowserStart(address);
    const char* argv[] = {"xdg-open", address.c_str(), nullptr};
    long pid = 0;
    {
        wxLogNull toolkitReport;  // the toolkit's own box is in English; ours below says it
        pid = wxExecute(argv, wxEXEC_ASYNC, start);
    }
    if (pid > 0) return;
    delete start;
    ShowNotice(FailedText(address), kCaptionWarning);
}

}  // namespace kestal
