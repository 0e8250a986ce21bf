#pragma once
// The alarm sound (off by default; "Звук при новых тревогах" in the menu "Настройки", kept in
// data/alarms.ini): a short tone at every poll that begins a new alarm, repeated every half minute
// while any alarm stays unacknowledged, until the operator acknowledges them all or turns it off.
// Where the toolkit cannot play a sound (no sound device), the desktop's bell rings instead.
#include <wx/timer.h>

#include <functional>
#include <memory>

class wxSound;

namespace kestal {

class AlarmSound {
public:
    // Plays one tone; the toolkit's sound unless a test gives one.
    using Play = std::function<void()>;
    explicit AlarmSound(Play play = {});
    ~AlarmSound();
    AlarmSound(const AlarmSound&) = delete;
    AlarmSound& operator=(const AlarmSound&) = delete;

    void SetEnabled(bool on);
    bool Enabled() const { return enabled_; }
    // After each poll and acknowledgement: `raised` new alarms waiting for the operator (quiet events
    // are none), `unacknowledged` such alarms in all.
    void Update(int raised, int unacknowledged);
    bool Repeating() const { return repeat_.IsRunning(); }

private:
    void Ring();

    Play play_;
    std::unique_ptr<wxSound> tone_;
    wxTimer repeat_;
    bool enabled_ = false;
};

}  // namespace kestal
