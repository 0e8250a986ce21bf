#pragma once
// The libraries the core sets up once per process: a front end (the window, kestal-cli) starts them
// on its main thread before it starts any other thread (the station core's among them), and stops
// them after its last node list. Their start changes state the whole process shares
// (snmp/snmp_library.h).
namespace kestal {

void StartCoreLibraries();
void StopCoreLibraries();

}  // namespace kestal
