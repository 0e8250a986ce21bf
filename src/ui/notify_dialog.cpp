/*
 * Edits the notification channels on copies held by the dialog and gives the whole list to the
 * core at once. Reload fills entries_ from the core's view, and shown_ is the index of the entry
 * in the fields, or -1 for none. Choose writes the fields back through KeepShown before it shows
 * another entry, so code that replaces or erases entries must set shown_ to -1 before calling it.
 * Saving and testing are answered later through callbacks, which may find the dialog gone. A
 * stored secret appears only as set or not set.
 */
#include "ui/notify_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <algorithm>
#include <array>
#include <utility>

#include "network/out_of_limits.h"
#include "network/station_core.h"
#include "platform/prompter.h"
#include "ui/message_box.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

constexpr const wchar_t* kTitle = L"Оповещения";
// The narrow strings are UTF-8 for ShowNoticeOver and ToWx; the wide ones go straight to the
// toolkit's controls.
constexpr const char* kChooseOne = "Выберите канал в списке.";
constexpr const char* kSaveFirst = "Канал ещё не сохранён: сначала нажмите «Сохранить».";
constexpr const char* kSaved = "Сохранено.";
constexpr const wchar_t* kSet = L"задан";
constexpr const wchar_t* kNotSet = L"не задан";

// The kinds in the order of ChannelKind, the securities in the order of MailSecurity.
constexpr std::array<const wchar_t*, 4> kKindLabels{L"e-mail", L"webhook", L"Telegram", L"программа"};
constexpr std::array<const wchar_t*, 3> kSecurityLabels{L"STARTTLS", L"TLS", L"без защиты"};
struct EventLabel {
    const char* event;
    const wchar_t* label;
};
// The first string is the key that a rule keeps in its events, the second is only shown. A label
// can be reworded freely, while a changed key no longer matches the rules that hold the old one.
constexpr std::array<EventLabel, 5> kEvents{{{"silence", L"нет ответа"},
                                             {"limits", L"выход за границы"},
                                             {"restart", L"перезапуск"},
                                             {"board", L"смена плат"},
                                             {"flapping", L"неустойчивые"}}};

constexpr int kFieldWidth = 320;

// Trims spaces and tabs at both ends and keeps those inside: "  a b " has its first character at 2
// and its last at 4, so 3 characters are taken, "a b". A blank field gives an empty string.
std::string Text(const wxTextCtrl* field) {
    std::string text = FromWx(field->GetValue());
    const size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// The dialog's layout moves: a grid of labelled fields, and a row of controls.
class FieldGrid {
public:
    // The sizer outlives this helper: the window or outer sizer that receives Sizer() owns it from
    // then on. Column 1, the one with the controls, takes the spare width.
    explicit FieldGrid(wxWindow* parent) : parent_(parent), sizer_(new wxFlexGridSizer(2, parent->FromDIP(4), parent->FromDIP(8))) {
        sizer_->AddGrowableCol(1);
    }
    template <class Control>
    Control* Add(const wchar_t* label, Control* control) {
        sizer_->Add(new wxStaticText(parent_, wxID_ANY, label), wxSizerFlags().CentreVertical());
        sizer_->Add(control, wxSizerFlags().Expand().CentreVertical());
        return control;
    }
    void Add(const wchar_t* label, wxSizer* row) {
        sizer_->Add(new wxStaticText(parent_, wxID_ANY, label), wxSizerFlags().CentreVertical());
        sizer_->Add(row, wxSizerFlags().Expand().CentreVertical());
    }
    wxFlexGridSizer* Sizer() const { return sizer_; }

private:
    wxWindow* parent_;
    wxFlexGridSizer* sizer_;
};

wxBoxSizer* Row(std::initializer_list<wxWindow*> controls, int gap) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (wxWindow* control : controls) row->Add(control, wxSizerFlags().CentreVertical().Border(wxRIGHT, gap));
    return row;
}

wxTextCtrl* Field(wxWindow* parent, long style = 0) {
    return new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(parent->FromDIP(kFieldWidth), -1),
                          style);
}

// The control starts at its lower bound, so a delay begins at 0 and the delivery timeout at 1
// until ShowEntry sets them.
wxSpinCtrl* Number(wxWindow* parent, int low, int high) {
    // The toolkit's own size: its buttons take a width of their own beside the digits.
    return new wxSpinCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, low,
                          high, low);
}

}  // namespace

NotifyDialog::NotifyDialog(wxWindow* parent, StationCore& core)
    : wxDialog(parent, wxID_ANY, kTitle, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      core_(core) {
    // The controls must exist first, because Reload ends by showing an entry in them.
    Build();
    Reload();
}

// A secret takes three controls because its stored value is not shown: the field takes a new
// value, the label tells whether one is stored, and the box asks for its removal. Without the box,
// an empty field could not be told from a wish to clear.
NotifyDialog::SecretControls NotifyDialog::MakeSecret(wxWindow* parent) {
    SecretControls controls;
    controls.field = new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                    wxSize(parent->FromDIP(200), -1), wxTE_PASSWORD);
    controls.state = new wxStaticText(parent, wxID_ANY, kNotSet);
    controls.clear = new wxCheckBox(parent, wxID_ANY, L"очистить");
    return controls;
}

wxWindow* NotifyDialog::BuildKindPages(wxWindow* parent) {
    pages_ = new wxSimplebook(parent, wxID_ANY);
    const int gap = FromDIP(6);
    const auto secretRow = [gap](const SecretControls& controls) {
        return Row({controls.field, controls.state, controls.clear}, gap);
    };

    auto* email = new wxPanel(pages_);
    FieldGrid mail(email);
    server_ = mail.Add(L"Сервер SMTP:", Field(email));
    port_ = Number(email, 0, 65535);
    security_ = new wxChoice(email, wxID_ANY);
    for (const wchar_t* label : kSecurityLabels) security_->Append(label);
    mail.Add(L"Порт (0 — обычный):", Row({port_, new wxStaticText(email, wxID_ANY, L"Защита:"), security_}, gap));
    login_ = mail.Add(L"Логин:", Field(email));
    password_ = MakeSecret(email);
    mail.Add(L"Пароль:", secretRow(password_));
    sender_ = mail.Add(L"Отправитель:", Field(email));
    recipients_ = mail.Add(L"Получатели (через запятую):", Field(email));
    email->SetSizer(mail.Sizer());

    auto* webhook = new wxPanel(pages_);
    FieldGrid hook(webhook);
    url_ = hook.Add(L"URL:", Field(webhook));
    headerName_ = hook.Add(L"Заголовок (имя):", Field(webhook));
    header_ = MakeSecret(webhook);
    hook.Add(L"Значение заголовка:", secretRow(header_));
    webhook->SetSizer(hook.Sizer());

    auto* telegram = new wxPanel(pages_);
    FieldGrid bot(telegram);
    baseUrl_ = bot.Add(L"Базовый URL:", Field(telegram));
    chatId_ = bot.Add(L"Идентификатор чата:", Field(telegram));
    token_ = MakeSecret(telegram);
    bot.Add(L"Токен бота:", secretRow(token_));
    telegram->SetSizer(bot.Sizer());

    auto* program = new wxPanel(pages_);
    FieldGrid run(program);
    command_ = run.Add(L"Командная строка:", Field(program));
    // An empty label fills the first column, so that the hint below lands under the command field
    // and not beside it.
    run.Sizer()->Add(new wxStaticText(program, wxID_ANY, wxEmptyString));
    run.Sizer()->Add(new wxStaticText(program, wxID_ANY,
                                      L"Полный путь к программе и её аргументы; без оболочки.\n"
                                      L"Аргумент с пробелами — в двойных кавычках."));
    program->SetSizer(run.Sizer());

    // The pages follow the order of ChannelKind, since ShowEntry and the kind's choice select a
    // page by that number. A simplebook has no tabs of its own, so those two are what turn the
    // pages.
    pages_->AddPage(email, kKindLabels[0]);
    pages_->AddPage(webhook, kKindLabels[1]);
    pages_->AddPage(telegram, kKindLabels[2]);
    pages_->AddPage(program, kKindLabels[3]);
    return pages_;
}

wxWindow* NotifyDialog::BuildRule(wxWindow* parent) {
    auto* panel = new wxPanel(parent);
    const int gap = FromDIP(6);
    FieldGrid rule(panel);
    auto* events = new wxBoxSizer(wxHORIZONTAL);
    // The boxes are kept by event key, so KeepShown and ShowEntry can go through the map without
    // naming the events; an event added to kEvents gets its box and its place in the rule from
    // here.
    for (const EventLabel& event : kEvents) {
        events_[event.event] = new wxCheckBox(panel, wxID_ANY, event.label);
        events->Add(events_[event.event], wxSizerFlags().Border(wxRIGHT, gap));
    }
    rule.Add(L"События (ни одного — все):", events);
    onBegin_ = new wxCheckBox(panel, wxID_ANY, L"начало");
    onEnd_ = new wxCheckBox(panel, wxID_ANY, L"конец");
    onAck_ = new wxCheckBox(panel, wxID_ANY, L"квитирование");
    rule.Add(L"Сообщать о:", Row({onBegin_, onEnd_, onAck_}, gap));
    units_ = rule.Add(L"Блоки (через запятую):", Field(panel));
    groups_ = rule.Add(L"Группы (через запятую):", Field(panel));
    delay_ = Number(panel, 0, 100000);
    rule.Add(L"Задержка, мин:", Row({delay_, new wxStaticText(panel, wxID_ANY, L"тревога должна длиться столько")}, gap));
    repeat_ = Number(panel, 0, 100000);
    rule.Add(L"Повтор, мин (0 — нет):", Row({repeat_, new wxStaticText(panel, wxID_ANY, L"пока не квитирована")}, gap));
    escalateTo_ = Field(panel);
    escalateAfter_ = Number(panel, 0, 100000);
    rule.Add(L"Эскалация на канал:",
             Row({escalateTo_, new wxStaticText(panel, wxID_ANY, L"через, мин:"), escalateAfter_}, gap));
    panel->SetSizer(rule.Sizer());
    return panel;
}

void NotifyDialog::Build() {
    const int border = FromDIP(8);
    const int gap = FromDIP(6);

    list_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(FromDIP(170), FromDIP(300)));
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) { Choose(event.GetSelection()); });
    auto* add = new wxButton(this, wxID_ANY, L"Добавить");
    auto* remove = new wxButton(this, wxID_ANY, L"Удалить");
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddChannel(); });
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveChosen(); });
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, L"Каналы:"), wxSizerFlags().Border(wxBOTTOM, gap / 2));
    left->Add(list_, wxSizerFlags(1).Expand());
    left->Add(Row({add, remove}, gap), wxSizerFlags().Border(wxTOP, gap));

    auto* channelBox = new wxStaticBoxSizer(wxVERTICAL, this, L"Канал");
    wxWindow* box = channelBox->GetStaticBox();
    FieldGrid head(box);
    name_ = head.Add(L"Имя:", Field(box));
    // The row follows the name as it is typed, while the entry itself takes the name only in
    // KeepShown. The check skips the update when no channel is shown or the row does not exist.
    name_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (shown_ >= 0 && shown_ < static_cast<int>(list_->GetCount())) list_->SetString(shown_, name_->GetValue());
    });
    kind_ = new wxChoice(box, wxID_ANY);
    for (const wchar_t* label : kKindLabels) kind_->Append(label);
    kind_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { pages_->SetSelection(kind_->GetSelection()); });
    timeout_ = Number(box, 1, 600);
    head.Add(L"Вид:", Row({kind_, new wxStaticText(box, wxID_ANY, L"Время на доставку, с:"), timeout_}, gap));
    channelBox->Add(head.Sizer(), wxSizerFlags().Expand().Border(wxALL, gap));
    channelBox->Add(BuildKindPages(box), wxSizerFlags().Expand().Border(wxALL, gap));

    auto* ruleBox = new wxStaticBoxSizer(wxVERTICAL, this, L"Правило");
    ruleBox->Add(BuildRule(ruleBox->GetStaticBox()), wxSizerFlags().Expand().Border(wxALL, gap));

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(channelBox, wxSizerFlags().Expand());
    right->Add(ruleBox, wxSizerFlags().Expand().Border(wxTOP, gap));

    auto* panes = new wxBoxSizer(wxHORIZONTAL);
    panes->Add(left, wxSizerFlags().Expand().Border(wxRIGHT, border));
    panes->Add(right, wxSizerFlags(1).Expand());

    // Without automatic resizing the label keeps the width the sizer gave it, whatever the length
    // of the answer put in it later.
    answer_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    auto* test = new wxButton(this, wxID_ANY, L"Проверить");
    auto* save = new wxButton(this, wxID_ANY, L"Сохранить");
    test->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { TestChosen(); });
    save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Save(); });
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(test, wxSizerFlags().Border(wxRIGHT, gap));
    buttons->AddStretchSpacer();
    buttons->Add(save, wxSizerFlags().Border(wxRIGHT, gap));
    // The dialog handles wxID_CANCEL itself, so this button needs no handler. Edits not yet saved
    // live only in entries_ and go with the dialog.
    buttons->Add(new wxButton(this, wxID_CANCEL, L"Закрыть"));

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panes, wxSizerFlags(1).Expand().Border(wxALL, border));
    outer->Add(answer_, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, border));
    outer->Add(buttons, wxSizerFlags().Expand().Border(wxALL, border));
    SetSizerAndFit(outer);

    // These go grey when no channel is shown. Disabling the book and the rule's box disables the
    // controls inside them too. Save is left out on purpose of use: with the last channel removed,
    // the empty list must still be savable.
    channelFields_ = {name_, kind_, timeout_, pages_, test, ruleBox->GetStaticBox()};
}

// Looks the key up without inserting it; an unknown event gives null.
wxCheckBox* NotifyDialog::EventBox(const std::string& event) const {
    const auto found = events_.find(event);
    return found == events_.end() ? nullptr : found->second;
}

// Drops whatever was edited and starts again from the core's current view. storedAs keeps the name
// the core knows the channel by, and stays the same while the operator renames it; the name in
// settings is the one that changes.
void NotifyDialog::Reload() {
    saved_ = core_.View()->Notifications();
    entries_.clear();
    for (const ChannelSettings& channel : saved_.channels) {
        Entry entry;
        entry.settings = channel;
        entry.storedAs = channel.name;
        const auto set = saved_.secretsSet.find(channel.name);
        if (set != saved_.secretsSet.end()) entry.set = set->second;
        entries_.push_back(std::move(entry));
    }
    // Choose would otherwise write the fields, which still show the old entry, over the fresh one
    // at the same index.
    shown_ = -1;
    FillList();
    Choose(entries_.empty() ? -1 : 0);
}

// The rows keep the order of entries_, so one index serves both. Clearing the list also drops its
// selection, which Choose sets again.
void NotifyDialog::FillList() {
    list_->Clear();
    for (const Entry& entry : entries_) list_->Append(ToWx(entry.settings.name));
}

// Copies the fields into the shown entry without checking their values. The pages of the other
// kinds are read too, so switching the kind back and forth loses nothing typed on them. With no
// entry shown it does nothing.
void NotifyDialog::KeepShown() {
    if (shown_ < 0 || shown_ >= static_cast<int>(entries_.size())) return;
    Entry& entry = entries_[shown_];
    ChannelSettings& channel = entry.settings;
    channel.name = Text(name_);
    // A choice with nothing selected returns -1, which is no valid kind; it becomes 0, the first
    // one. The security below is treated the same way.
    channel.kind = static_cast<ChannelKind>(std::max(0, kind_->GetSelection()));
    channel.timeoutSeconds = timeout_->GetValue();
    channel.server = Text(server_);
    channel.port = port_->GetValue();
    channel.security = static_cast<MailSecurity>(std::max(0, security_->GetSelection()));
    channel.login = Text(login_);
    channel.sender = Text(sender_);
    channel.recipients = SplitCommaList(Text(recipients_));
    channel.url = Text(url_);
    channel.headerName = Text(headerName_);
    // An emptied field falls back to the default address, which ShowEntry then shows when the
    // channel is chosen again.
    channel.baseUrl = Text(baseUrl_).empty() ? kDefaultTelegramUrl : Text(baseUrl_);
    channel.chatId = Text(chatId_);
    // The old problem is cleared first, so a corrected command line leaves none behind. The
    // channel's name is put in front because Save may show the problems of several channels in one
    // box.
    entry.commandProblem.clear();
    if (!SplitCommandLine(Text(command_), channel.argv, entry.commandProblem))
        entry.commandProblem = "Канал «" + channel.name + "»: командная строка: " + entry.commandProblem;
    KeepSecret(password_, entry.change.password);
    KeepSecret(header_, entry.change.header);
    KeepSecret(token_, entry.change.token);

    ChannelRule& rule = channel.rule;
    rule.events.clear();
    for (const auto& [event, box] : events_)
        if (box->GetValue()) rule.events.insert(event);
    rule.on.clear();
    if (onBegin_->GetValue()) rule.on.insert(NoticeTransition::Begin);
    if (onEnd_->GetValue()) rule.on.insert(NoticeTransition::End);
    if (onAck_->GetValue()) rule.on.insert(NoticeTransition::Acknowledged);
    rule.units = SplitCommaList(Text(units_));
    rule.groups = SplitCommaList(Text(groups_));
    rule.delayMinutes = delay_->GetValue();
    rule.repeatMinutes = repeat_->GetValue();
    rule.escalateTo = Text(escalateTo_);
    rule.escalateAfterMinutes = escalateAfter_->GetValue();
}

// The change has three states: no value leaves the stored secret alone, an empty string clears it,
// and other text replaces it. A ticked box wins over typed text. The text is not trimmed as in
// Text, since spaces may belong to a secret.
void NotifyDialog::KeepSecret(const SecretControls& controls, std::optional<std::string>& change) {
    const std::string typed = FromWx(controls.field->GetValue());
    if (controls.clear->GetValue())
        change = std::string();
    else if (!typed.empty())
        change = typed;
    else
        change.reset();
}

void NotifyDialog::ShowSecret(const SecretControls& controls, bool set, const std::optional<std::string>& change) {
    // What the operator typed and has not saved yet goes back in its field; a stored secret never does.
    controls.field->ChangeValue(change && !change->empty() ? ToWx(*change) : wxString());
    // An empty change is a kept wish to clear, so it comes back as a tick. The box is usable only
    // where a secret is stored, as there is nothing to clear otherwise.
    controls.clear->SetValue(change && change->empty());
    controls.clear->Enable(set);
    controls.state->SetLabel(set ? kSet : kNotSet);
}

// ChangeValue sends no text event, so filling in the name does not run the handler that rewrites
// the list's row. Selecting the kind from code sends no event either, which is why the page is
// turned here as well.
void NotifyDialog::ShowEntry(const Entry& entry) {
    const ChannelSettings& channel = entry.settings;
    name_->ChangeValue(ToWx(channel.name));
    kind_->SetSelection(static_cast<int>(channel.kind));
    pages_->SetSelection(static_cast<int>(channel.kind));
    timeout_->SetValue(channel.timeoutSeconds);
    server_->ChangeValue(ToWx(channel.server));
    port_->SetValue(channel.port);
    security_->SetSelection(static_cast<int>(channel.security));
    login_->ChangeValue(ToWx(channel.login));
    sender_->ChangeValue(ToWx(channel.sender));
    recipients_->ChangeValue(ToWx(JoinCommaList(channel.recipients, ", ")));
    url_->ChangeValue(ToWx(channel.url));
    headerName_->ChangeValue(ToWx(channel.headerName));
    baseUrl_->ChangeValue(ToWx(channel.baseUrl));
    chatId_->ChangeValue(ToWx(channel.chatId));
    command_->ChangeValue(ToWx(JoinCommandLine(channel.argv)));
    ShowSecret(password_, entry.set.password, entry.change.password);
    ShowSecret(header_, entry.set.header, entry.change.header);
    ShowSecret(token_, entry.set.token, entry.change.token);
    const ChannelRule& rule = channel.rule;
    for (const auto& [event, box] : events_) box->SetValue(rule.events.contains(event));
    onBegin_->SetValue(rule.on.contains(NoticeTransition::Begin));
    onEnd_->SetValue(rule.on.contains(NoticeTransition::End));
    onAck_->SetValue(rule.on.contains(NoticeTransition::Acknowledged));
    units_->ChangeValue(ToWx(JoinCommaList(rule.units, ", ")));
    groups_->ChangeValue(ToWx(JoinCommaList(rule.groups, ", ")));
    delay_->SetValue(rule.delayMinutes);
    repeat_->SetValue(rule.repeatMinutes);
    escalateTo_->ChangeValue(ToWx(rule.escalateTo));
    escalateAfter_->SetValue(rule.escalateAfterMinutes);
}

// Moves the fields to another entry. An index out of range means none: with 3 entries, 3 and -1
// both give -1. Selecting the row from code sends no event, so this does not call itself again
// through the list.
void NotifyDialog::Choose(int index) {
    KeepShown();
    shown_ = index >= 0 && index < static_cast<int>(entries_.size()) ? index : -1;
    if (shown_ >= 0) {
        list_->SetSelection(shown_);
        ShowEntry(entries_[shown_]);
    } else {
        // A default entry wipes what the last channel left in the fields, its typed secrets
        // included; the name is then emptied whatever the default is.
        ShowEntry(Entry{});
        name_->ChangeValue(wxString());
    }
    EnableFields();
}

void NotifyDialog::EnableFields() {
    for (wxWindow* window : channelFields_) window->Enable(shown_ >= 0);
}

void NotifyDialog::AddChannel() {
    // The fields are kept before the search for a free name, so that a name just typed counts as
    // taken.
    KeepShown();
    Entry entry;
    std::string name;
    // The counter only goes up, so a number tried once is not offered again by this dialog. If it
    // stands at 0 and "канал1" is taken, the loop ends with "канал2". storedAs stays empty, which
    // marks the channel as not saved.
    do {
        name = "канал" + std::to_string(++created_);
    } while (std::any_of(entries_.begin(), entries_.end(), [&name](const Entry& e) { return e.settings.name == name; }));
    entry.settings.name = name;
    entries_.push_back(std::move(entry));
    list_->Append(ToWx(name));
    shown_ = -1;  // kept above
    Choose(static_cast<int>(entries_.size()) - 1);
    name_->SetFocus();
    name_->SelectAll();
}

void NotifyDialog::RemoveChosen() {
    if (shown_ < 0) {
        ShowNoticeOver(*this, kChooseOne, kCaptionMessage);
        return;
    }
    // Only the dialog's copy goes here; the core learns of the removal when Save sends the
    // remaining list.
    entries_.erase(entries_.begin() + shown_);
    list_->Delete(shown_);
    // The following channel takes the removed one's index and is shown next. At the end of the
    // list it is the one before: removing index 2 of 3 gives min(2, 1) = 1. Removing the only one
    // gives -1, and the fields are emptied.
    const int next = std::min(shown_, static_cast<int>(entries_.size()) - 1);
    // Without this, Choose would write the removed channel's fields over the channel that moved
    // into its place.
    shown_ = -1;
    Choose(next);
}

void NotifyDialog::Save() {
    KeepShown();
    // Starting from the copy Reload took carries over the settings this dialog has no fields for;
    // only the channels are built anew.
    NotifySettings settings = saved_;
    settings.channels.clear();
    settings.secretsSet.clear();
    std::map<std::string, ChannelSecretsChange> changes;
    std::string problems;
    for (const Entry& entry : entries_) {
        // A bad command line stops the saving only for a channel that runs a program; for the
        // other kinds the field is on a hidden page. The problems are gathered over the whole list
        // and shown together, one to a line.
        if (!entry.commandProblem.empty() && entry.settings.kind == ChannelKind::Program)
            problems += (problems.empty() ? "" : "\n") + entry.commandProblem;
        settings.channels.push_back(entry.settings);
        // The change is filed under the new name and carries the stored one, which ties a renamed
        // channel to its secrets: "A" renamed to "B" goes as changes["B"] with storedAs "A".
        ChannelSecretsChange change = entry.change;
        change.storedAs = entry.storedAs;
        changes[entry.settings.name] = std::move(change);
    }
    if (!problems.empty()) {
        ShowNoticeOver(*this, problems, kCaptionWarning);
        return;
    }
    // An earlier result must not stand beside the new request while its answer is awaited.
    answer_->SetLabel(wxString());
    // The weak reference turns null when the dialog is destroyed, so a late answer is dropped
    // instead of reaching a dead window.
    core_.SetNotifySettings(std::move(settings), std::move(changes),
                            [self = wxWeakRef<NotifyDialog>(this)](NotifySettingsChange change) {
                                if (!self) return;
                                // After a refusal or a failed write the dialog is not reloaded, so
                                // the operator's edits stay in place and can be corrected or saved
                                // again.
                                if (!change.refused.empty()) {
                                    ShowNoticeOver(*self, "Настройки оповещений не сохранены:\n" + change.refused,
                                                   kCaptionWarning);
                                    return;
                                }
                                if (change.failures.count > 0) {
                                    ShowNoticeOver(*self, FilesNotWrittenText(change.failures), kCaptionWarning);
                                    return;
                                }
                                // Reload always chooses the first channel, so the name is read
                                // before it and looked up after it. If no entry has that name, the
                                // first stays chosen. Reloading also empties the secret fields and
                                // gives new channels their stored names.
                                const std::string chosen = FromWx(self->name_->GetValue());
                                self->Reload();
                                for (size_t i = 0; i < self->entries_.size(); ++i)
                                    if (self->entries_[i].settings.name == chosen) self->Choose(static_cast<int>(i));
                                self->answer_->SetLabel(ToWx(kSaved));
                            });
}

void NotifyDialog::TestChosen() {
    if (shown_ < 0) {
        ShowNoticeOver(*this, kChooseOne, kCaptionMessage);
        return;
    }
    // Only the stored name goes to the core, so edits in the fields take no part in the test, and
    // a channel renamed but not saved is still tested under its old name. A channel just added has
    // no stored name and is turned away.
    const std::string stored = entries_[shown_].storedAs;
    if (stored.empty()) {
        ShowNoticeOver(*this, kSaveFirst, kCaptionMessage);
        return;
    }
    answer_->SetLabel(ToWx("Проверка канала «" + stored + "»…"));
    core_.TestNotifyChannel(stored, [self = wxWeakRef<NotifyDialog>(this)](ChannelTestResult result) {
        if (self) self->ShowAnswer(result);
    });
}

void NotifyDialog::ShowAnswer(const ChannelTestResult& result) {
    std::string text;
    if (result.delivered) {
        text = "Доставлено: " + result.answer;
    } else {
        text = "Не доставлено: " + result.error;
        // The reply is added only when the other side answered with some text. An error "E" with
        // the reply "550" reads "Не доставлено: E (ответ: 550)"; without a reply the error stands
        // alone.
        if (result.answered && !result.answer.empty()) text += " (ответ: " + result.answer + ")";
    }
    answer_->SetLabel(ToWx(text));
}

}  // namespace kestal
