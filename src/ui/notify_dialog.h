#pragma once
// NotifyDialog: the notification channels, opened from "Настройки" → "Оповещения…". On the left the
// channels in their order (added, removed; a channel is renamed in its name field); on the right the
// chosen channel's name, kind and the kind's fields (e-mail: server, port, security, login, password,
// sender, recipients; webhook: URL, a header's name and value; Telegram: base URL, chat id, token;
// program: the command line), the time limit of one delivery, and its rule (the events, the
// transitions, units and groups, the delay, the reminders and the escalation).
//
// Secrets are typed into password fields that are empty whenever the dialog shows saved settings: the
// label beside one says whether a secret is set. A field left empty keeps the stored secret; "очистить"
// removes it. "Сохранить" hands the channels and the secrets typed to the core
// (StationCore::SetNotifySettings): a refusal or a file not written is shown over the dialog, and once
// saved the dialog shows the settings again as the view has them, every password field empty.
// "Проверить" sends a test message to the chosen channel as it was saved (StationCore::TestNotifyChannel)
// and shows the destination's answer below; the dialog is not held up meanwhile. The dialog never
// shows, logs or keeps a secret beyond its own fields. Modal.
#include <wx/dialog.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/notify_settings.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxListBox;
class wxSimplebook;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

namespace kestal {

class StationCore;

class NotifyDialog : public wxDialog {
public:
    NotifyDialog(wxWindow* parent, StationCore& core);

    // One secret's controls: its password field, the label saying whether one is set, "очистить".
    struct SecretControls {
        wxTextCtrl* field = nullptr;
        wxStaticText* state = nullptr;
        wxCheckBox* clear = nullptr;
    };

    // What the buttons do.
    void AddChannel();
    void RemoveChosen();
    void Save();
    void TestChosen();
    // Shows the channel at `index` of the list (the fields of the one shown before are kept first).
    void Choose(int index);

    // The controls, for the dialog's tests.
    wxListBox* ChannelList() const { return list_; }
    wxTextCtrl* NameField() const { return name_; }
    wxChoice* KindChoice() const { return kind_; }
    wxTextCtrl* ServerField() const { return server_; }
    wxSpinCtrl* PortField() const { return port_; }
    wxChoice* SecurityChoice() const { return security_; }
    wxTextCtrl* LoginField() const { return login_; }
    const SecretControls& Password() const { return password_; }
    wxTextCtrl* SenderField() const { return sender_; }
    wxTextCtrl* RecipientsField() const { return recipients_; }
    wxTextCtrl* UrlField() const { return url_; }
    wxTextCtrl* HeaderNameField() const { return headerName_; }
    const SecretControls& HeaderValue() const { return header_; }
    wxTextCtrl* BaseUrlField() const { return baseUrl_; }
    wxTextCtrl* ChatIdField() const { return chatId_; }
    const SecretControls& Token() const { return token_; }
    wxTextCtrl* CommandField() const { return command_; }
    wxSpinCtrl* TimeoutField() const { return timeout_; }
    // Of kNoticeEventNames, in the order silence, limits, restart, board, flapping.
    wxCheckBox* EventBox(const std::string& event) const;
    wxCheckBox* OnBegin() const { return onBegin_; }
    wxCheckBox* OnEnd() const { return onEnd_; }
    wxCheckBox* OnAck() const { return onAck_; }
    wxTextCtrl* UnitsField() const { return units_; }
    wxTextCtrl* GroupsField() const { return groups_; }
    wxSpinCtrl* DelayField() const { return delay_; }
    wxSpinCtrl* RepeatField() const { return repeat_; }
    wxTextCtrl* EscalateToField() const { return escalateTo_; }
    wxSpinCtrl* EscalateAfterField() const { return escalateAfter_; }
    // The last test's answer, or what the last save did.
    wxStaticText* AnswerLabel() const { return answer_; }

private:
    // A channel as the dialog holds it: its settings as edited, the name its stored secrets are kept
    // under (empty for a new one), which are set, and what the operator typed or cleared.
    struct Entry {
        ChannelSettings settings;
        std::string storedAs;
        ChannelSecretsSet set;
        ChannelSecretsChange change;
        std::string commandProblem;  // why the command line typed cannot be split; empty when it can
    };

    void Build();
    wxWindow* BuildKindPages(wxWindow* parent);
    wxWindow* BuildRule(wxWindow* parent);
    SecretControls MakeSecret(wxWindow* parent);
    // The channels as the latest view has them.
    void Reload();
    void FillList();
    // The fields into the entry shown, and the entry into the fields.
    void KeepShown();
    void ShowEntry(const Entry& entry);
    void ShowSecret(const SecretControls& controls, bool set, const std::optional<std::string>& change);
    static void KeepSecret(const SecretControls& controls, std::optional<std::string>& change);
    void EnableFields();
    void ShowAnswer(const ChannelTestResult& result);

    StationCore& core_;
    NotifySettings saved_;      // as the view had them, without secrets
    std::vector<Entry> entries_;
    int shown_ = -1;            // the entry in the fields
    int created_ = 0;           // channels added so far, for their first names

    wxListBox* list_ = nullptr;
    wxTextCtrl* name_ = nullptr;
    wxChoice* kind_ = nullptr;
    wxSimplebook* pages_ = nullptr;
    wxTextCtrl* server_ = nullptr;
    wxSpinCtrl* port_ = nullptr;
    wxChoice* security_ = nullptr;
    wxTextCtrl* login_ = nullptr;
    SecretControls password_;
    wxTextCtrl* sender_ = nullptr;
    wxTextCtrl* recipients_ = nullptr;
    wxTextCtrl* url_ = nullptr;
    wxTextCtrl* headerName_ = nullptr;
    SecretControls header_;
    wxTextCtrl* baseUrl_ = nullptr;
    wxTextCtrl* chatId_ = nullptr;
    SecretControls token_;
    wxTextCtrl* command_ = nullptr;
    wxSpinCtrl* timeout_ = nullptr;
    std::map<std::string, wxCheckBox*> events_;
    wxCheckBox* onBegin_ = nullptr;
    wxCheckBox* onEnd_ = nullptr;
    wxCheckBox* onAck_ = nullptr;
    wxTextCtrl* units_ = nullptr;
    wxTextCtrl* groups_ = nullptr;
    wxSpinCtrl* delay_ = nullptr;
    wxSpinCtrl* repeat_ = nullptr;
    wxTextCtrl* escalateTo_ = nullptr;
    wxSpinCtrl* escalateAfter_ = nullptr;
    wxStaticText* answer_ = nullptr;
    std::vector<wxWindow*> channelFields_;  // enabled while a channel is chosen
};

}  // namespace kestal
