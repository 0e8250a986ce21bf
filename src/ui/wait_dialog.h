#pragma once
// The station's "please wait" box: title "Подождите", a message saying what runs, a gauge that is never
// advanced, application-modal, hidden when it goes. It covers work that runs through RunResponsively:
// pass it as the window kept enabled.
#include <wx/progdlg.h>

namespace kestal {

inline constexpr const wchar_t* kWaitLoading = L"Идет загрузка...";
inline constexpr const wchar_t* kWaitPolling = L"Идет опрос...";
inline constexpr const wchar_t* kWaitMoving = L"Идет перенос баз данных...";

class WaitDialog : public wxProgressDialog {
public:
    WaitDialog(wxWindow* parent, const wchar_t* message)
        : wxProgressDialog(L"Подождите", message, 100, parent, wxPD_APP_MODAL | wxPD_AUTO_HIDE) {}
};

}  // namespace kestal
