#pragma once
// The SNMP library's process-wide state: started once before the first request, shut down at exit.
// Start-up reads no configuration and no persistent state of the machine and keeps no persistent
// files; the library's messages go to the diagnostic log (warnings and worse), never to stdout or
// stderr.
namespace kestal {

// Initialises the library once per process (later calls do nothing); safe from any thread. Every
// SnmpRequest calls it, so the core works whether or not the program called it first.
void StartSnmpLibrary();

// Shuts the library down, if it was started. Called once at the end of the program.
void StopSnmpLibrary();

}  // namespace kestal
