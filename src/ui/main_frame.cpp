#include "ui/main_frame.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/power.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include <optional>

#include "platform/prompter.h"
#include "ui/message_box.h"
#include "ui/station_look.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

const wxSize kPollButtonSize(200, 50);

constexpr const char* kCloseQuestion =
    "Вы действительно хотите закрыть программу? При закрытой программе показания собираться не будут.";

}  // namespace

MainFrame::MainFrame(const wxString& title, const std::filesystem::path& stationFolder)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE,
              "frame"),
      stationFolder_(stationFolder) {
    if (wxIcon icon = LoadStationIcon(stationFolder_); icon.IsOk()) SetIcon(icon);

    // The station polls around the clock: the system must not sleep while it runs. The request is
    // never withdrawn; it ends with the process.
    wxPowerResource::Acquire(wxPOWER_RESOURCE_SYSTEM, "Kestal polls the network");

    ApplyStationFont(this);

    std::optional<wxProgressDialog> loading;
    loading.emplace(L"Подождите", L"Идет загрузка...", 100, this, wxPD_APP_MODAL | wxPD_AUTO_HIDE);

    BuildMenus();

    mainSizer_ = new wxBoxSizer(wxVERTICAL);
    BuildButtonRow();

    treeRowSizer_ = new wxBoxSizer(wxHORIZONTAL);

    addButton_ = new wxButton(this, wxID_ANY, L"Добавить блок");
    gridRowSizer_ = new wxBoxSizer(wxHORIZONTAL);

    const wxSizerFlags centred = wxSizerFlags(0).CentreHorizontal();
    // The rows keep their space while they are still empty.
    const wxSizerFlags stretched =
        wxSizerFlags(1).Expand().Border(wxALL, 10).ReserveSpaceEvenIfHidden();
    mainSizer_->Add(buttonRowSizer_, centred);
    mainSizer_->Add(treeRowSizer_, stretched);
    mainSizer_->Add(addButton_, centred);
    mainSizer_->Add(gridRowSizer_, stretched);

    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnCloseRequest, this);
    BuildStatusLine();
    SetSizer(mainSizer_);

    loading.reset();
}

void MainFrame::BuildMenus() {
    auto* file = new wxMenu;
    file->Append(kMenuImportMap, L"&Импорт карты Dravelline");
    file->Append(kMenuDatabaseFolder, L"&Установить папку сохранения БД");

    auto* settings = new wxMenu;
    settings->Append(kMenuCommonLimits, L"&Задать общее пороговое значение");
    settings->Append(kMenuDeleteNode, L"&Удалить узел");
    settings->Append(kMenuTrayOption, L"&Сворачивать в system tray");
    settings->Append(kMenuResetSettings, L"&Сбросить настройки");

    auto* help = new wxMenu;
    help->Append(kMenuAbout, L"&О программе");
    help->Append(kMenuHelp, L"&Справка");

    auto* bar = new wxMenuBar;
    bar->Append(file, L"&Файл");
    bar->Append(settings, L"&Настройки");
    bar->Append(help, L"&Помощь");
    SetMenuBar(bar);
}

void MainFrame::BuildButtonRow() {
    buttonRowSizer_ = new wxBoxSizer(wxHORIZONTAL);
    pollButton_ = new wxButton(this, wxID_ANY, L"Получить параметры", wxDefaultPosition,
                               kPollButtonSize);
    periodButton_ = new wxButton(this, wxID_ANY, L"Установить период \nсбора данных",
                                 wxDefaultPosition, kPollButtonSize);
    buttonRowSizer_->Add(pollButton_);
    buttonRowSizer_->Add(periodButton_);
}

void MainFrame::BuildStatusLine() {
    statusLine_ = CreateStatusBar(2, wxSTB_DEFAULT_STYLE, wxID_ANY, "status_line");
    statusLine_->SetStatusText(L"Опроса пока не было", 0);
    statusLine_->SetStatusText(L"Период сбора данных не установлен", 1);
}

void MainFrame::BringToFront() {
    Iconize(false);
    Show(true);
    Raise();
    SetFocus();
}

void MainFrame::CloseForShutdown() { Close(true); }

void MainFrame::OnCloseRequest(wxCloseEvent& event) {
    if (event.CanVeto() && !AskYesNo(this, kCloseQuestion, kCaptionWarning)) {
        event.Veto();
        return;
    }
    Destroy();
}

}  // namespace kestal
