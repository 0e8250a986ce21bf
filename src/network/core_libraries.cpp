/*
 * Passes the process-wide start and stop on to the SNMP library.
 */
#include "network/core_libraries.h"

#include "snmp/snmp_library.h"

namespace kestal {

void StartCoreLibraries() { StartSnmpLibrary(); }

void StopCoreLibraries() { StopSnmpLibrary(); }

}  // namespace kestal
