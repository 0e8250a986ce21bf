/*
 * Carries the raise request from a second start to the running station over a local socket. Both
 * sides take the path from ChannelService; SendRaise connects and executes the command, and each
 * accepted CConnection gets a copy of the server's callback for OnExec to call.
 */
#include "app/instance_channel.h"

#include <memory>
#include <system_error>

#include "platform/runtime_folder.h"

namespace kestal {

namespace fs = std::filesystem;

fs::path ChannelService() {
    const fs::path folder = UserRuntimeFolder();
    return folder.empty() ? fs::path{} : folder / "a_socket";
}

bool CConnection::OnExec(const wxString& topic, const wxString& command) {
    if (topic == kChannelTopic && command == kChannelCommand && raise_) raise_();
    return true;
}

bool CServer::Register(const fs::path& service) {
    std::error_code ec;
    // symlink_status does not follow links, so only a socket at the path itself is removed; a
    // missing path gives no exception, as errors go to ec.
    if (fs::is_socket(fs::symlink_status(service, ec))) fs::remove(service, ec);
    return Create(wxString::FromUTF8(service.string()));
}

wxConnectionBase* CServer::OnAcceptConnection(const wxString&) { return new CConnection(raise_); }

bool SendRaise(const fs::path& service) {
    if (service.empty()) return false;
    wxClient client;
    std::unique_ptr<wxConnectionBase> connection(
        client.MakeConnection("localhost", wxString::FromUTF8(service.string()), kChannelTopic));
    if (!connection) return false;
    const bool sent = connection->Execute(kChannelCommand);
    connection->Disconnect();
    return sent;
}

}  // namespace kestal
