#include "snmp/snmp_library.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string_view>

#include "platform/diag_log.h"

namespace kestal {

namespace {
std::once_flag started;
std::atomic<bool> running{false};
constexpr const char* kAppName = "snmpapp";

// The library's own messages: warnings and worse go to the diagnostic log, the rest is dropped;
// nothing reaches stdout or stderr.
int LogLibraryMessage(int, int, void* serverArgument, void*) {
    const auto* message = static_cast<const snmp_log_message*>(serverArgument);
    if (!message || !message->msg || message->priority > LOG_WARNING) return 0;
    static DiagLogger log;
    std::string_view text = message->msg;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    DIAG_LOG(log, warning) << "SNMP library: " << text;
    return 0;
}
}  // namespace

void StartSnmpLibrary() {
    std::call_once(started, [] {
        // Everything before init_snmp: the machine's SNMP configuration (snmp.conf, ~/.snmp, a
        // defaultPort line among them) and persistent state play no part in what the station asks.
        snmp_disable_log();
        snmp_register_callback(SNMP_CALLBACK_LIBRARY, SNMP_CALLBACK_LOGGING, LogLibraryMessage, nullptr);
        snmp_enable_calllog();
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
        // Every OID the station sends is numeric: no MIB module is loaded (the library would otherwise
        // read the machine's MIB files and complain of every module the distribution does not ship).
        setenv("MIBS", "", 1);
        init_snmp(kAppName);
        running = true;
    });
}

void RequireSnmpLibrary() {
    if (!running)
        throw std::logic_error(
            "the SNMP library is not running: the program starts it (StartCoreLibraries) on its main thread "
            "before its other threads");
}

void StopSnmpLibrary() {
    if (running.exchange(false)) snmp_shutdown(kAppName);
}

}  // namespace kestal
