/*
 * Rings a tone for new alarms and repeats it by timer while some stay unacknowledged. Update
 * decides from the counts it is given, the timer calls Ring again, and Ring uses the given player
 * or else a tone built in memory on first use, with the desktop bell as fallback.
 */
#include "ui/alarm_sound.h"

#include <wx/sound.h>
#include <wx/utils.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace kestal {
namespace {

constexpr int kRepeatMs = 30'000;

void PutLittleEndian(std::string& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A 0.4 s tone of 880 Hz as a WAV file (16-bit mono, 22050 samples a second), faded in and out.
std::string ToneWav() {
    constexpr uint32_t kRate = 22050;
    // 22050 * 4 / 10 = 8820 samples; the product comes first, since 4 / 10 alone is 0 in whole
    // numbers.
    constexpr uint32_t kSamples = kRate * 4 / 10;
    std::string data;
    for (uint32_t i = 0; i < kSamples; ++i) {
        // Rises over the first 1000 samples and falls over the last 1000: 0.5 at samples 500 and
        // 8320.
        const double fade = std::min(1.0, std::min(i, kSamples - i) / 1000.0);
        const auto sample = static_cast<int16_t>(12000 * fade * std::sin(2 * M_PI * 880.0 * i / kRate));
        PutLittleEndian(data, static_cast<uint16_t>(sample), 2);
    }
    std::string wav = "RIFF";
    // The length of all that follows this field: 36 header bytes and 17640 of data make 17676.
    PutLittleEndian(wav, 36 + static_cast<uint32_t>(data.size()), 4);
    wav += "WAVEfmt ";
    PutLittleEndian(wav, 16, 4);
    PutLittleEndian(wav, 1, 2);  // PCM
    PutLittleEndian(wav, 1, 2);  // mono
    PutLittleEndian(wav, kRate, 4);
    PutLittleEndian(wav, kRate * 2, 4);
    PutLittleEndian(wav, 2, 2);
    PutLittleEndian(wav, 16, 2);
    wav += "data";
    PutLittleEndian(wav, static_cast<uint32_t>(data.size()), 4);
    return wav + data;
}

}  // namespace

AlarmSound::AlarmSound(Play play) : play_(std::move(play)) {
    repeat_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Ring(); });
}

AlarmSound::~AlarmSound() { repeat_.Stop(); }

void AlarmSound::SetEnabled(bool on) {
    enabled_ = on;
    if (!on) repeat_.Stop();
}

void AlarmSound::Update(int raised, int unacknowledged) {
    if (!enabled_ || unacknowledged == 0) {
        repeat_.Stop();
        return;
    }
    if (raised > 0) Ring();
    // A running timer is left alone: restarting it at each call could put the repeat off again and
    // again.
    if (!repeat_.IsRunning()) repeat_.Start(kRepeatMs);
}

void AlarmSound::Ring() {
    if (play_) {
        play_();
        return;
    }
    if (!tone_) {
        const std::string wav = ToneWav();
        tone_ = std::make_unique<wxSound>(wav.size(), wav.data());
    }
    if (!tone_->IsOk() || !tone_->Play(wxSOUND_ASYNC)) wxBell();
}

}  // namespace kestal
