#include "snmp/snmp_library.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <atomic>
#include <mutex>

namespace kestal {

namespace {
std::once_flag started;
std::atomic<bool> running{false};
constexpr const char* kAppName = "snmpapp";
}  // namespace

void StartSnmpLibrary() {
    std::call_once(started, [] {
        init_snmp(kAppName);
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
        running = true;
    });
}

void StopSnmpLibrary() {
    if (running.exchange(false)) snmp_shutdown(kAppName);
}

}  // namespace kestal
