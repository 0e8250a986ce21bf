#pragma once
// The single-instance channel. The running station listens on a local socket in the user's private
// runtime folder (UserRuntimeFolder); a second start connects under the topic "exists" and executes "raise", and the
// running station brings its main window to the front. Only that topic and command do anything.
#include <wx/ipc.h>

#include <filesystem>
#include <functional>

namespace kestal {

inline constexpr const char* kChannelTopic = "exists";
inline constexpr const char* kChannelCommand = "raise";

// The single-instance lock's file name; it lies in the user's runtime folder beside the socket, so
// that whoever finds the lock also finds the channel.
inline constexpr const char* kInstanceLockName = "kestal.lock";

// The socket's path: "a_socket" in the user's runtime folder; empty when no safe folder can be had,
// and then there is no channel.
std::filesystem::path ChannelService();

class CConnection : public wxConnection {
public:
    explicit CConnection(std::function<void()> raise) : raise_(std::move(raise)) {}

    bool OnExec(const wxString& topic, const wxString& command) override;

private:
    std::function<void()> raise_;
};

class CServer : public wxServer {
public:
    // `raise` brings the main window to the front; it is called on the GUI thread.
    explicit CServer(std::function<void()> raise) : raise_(std::move(raise)) {}

    // Removes a socket left behind by a run that crashed, then listens at `service`.
    bool Register(const std::filesystem::path& service);

    wxConnectionBase* OnAcceptConnection(const wxString& topic) override;

private:
    std::function<void()> raise_;
};

// Asks the running station to bring its window to the front. False (nothing sent) when nobody listens.
bool SendRaise(const std::filesystem::path& service);

}  // namespace kestal
