/*
 * Finds the help page and shows it in a web view window, or hands its URL to a browser. The
 * browser is the fallback for a caller's refusal, a missing backend and a view that could not be
 * created alike.
 */
#include "ui/help_window.h"

#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/utils.h>
#include <wx/webview.h>

#include <system_error>

#include "platform/prompter.h"
#include "ui/message_box.h"
#include "ui/station_look.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

constexpr const char* kNoHelpFile = "Не удалось открыть файл справки!";
constexpr const char* kNoBrowser = "Не удалось открыть справку ни в окне программы, ни в браузере. Файл справки: ";

}  // namespace

wxFrame* OpenHelp(const std::filesystem::path& stationFolder, bool webViewUsable, const BrowserOpener& openInBrowser,
                  const std::filesystem::path& programFolder) {
    std::filesystem::path page;
    for (const std::filesystem::path& folder : {stationFolder, programFolder}) {
        std::error_code ec;
        // An empty folder is skipped because the joined path would be relative to the working
        // directory. With `ec`, a folder that cannot be read counts as lacking the page instead of
        // throwing.
        if (folder.empty() || !std::filesystem::is_regular_file(folder / kHelpPage, ec)) continue;
        page = folder / kHelpPage;
        break;
    }
    if (page.empty()) {
        ShowNotice(kNoHelpFile, kCaptionMessage);
        return nullptr;
    }
    const wxString url = wxFileName::FileNameToURL(wxFileName(ToWx(page.string())));

    if (webViewUsable && wxWebView::IsBackendAvailable(wxWebViewBackendDefault)) {
        auto* frame = new wxFrame(nullptr, wxID_ANY, L"Справка", wxDefaultPosition, wxSize(800, 600),
                                  wxDEFAULT_FRAME_STYLE, "frame");
        if (wxWebView::New(frame, wxID_ANY, url, wxDefaultPosition, wxDefaultSize, wxWebViewBackendDefault, 0,
                           "wxWebView")) {
            if (wxIcon icon = LoadStationIcon(stationFolder); icon.IsOk()) frame->SetIcon(icon);
            frame->Show();
            return frame;
        }
        // The view failed, so the frame was never shown; left alive, this hidden top-level window
        // could keep the application running after the visible ones close.
        frame->Destroy();
    }
    const bool opened = openInBrowser ? openInBrowser(url) : wxLaunchDefaultBrowser(url);
    if (!opened) ShowNotice(kNoBrowser + page.string(), kCaptionWarning);
    return nullptr;
}

}  // namespace kestal
