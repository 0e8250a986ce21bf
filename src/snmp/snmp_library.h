#pragma once
// The SNMP library's process-wide state: started once before the first request, shut down at exit.
// Start-up reads no configuration of its own after init and keeps no persistent files.
namespace kestal {

// Initialises the library once per process (later calls do nothing); safe from any thread. Every
// SnmpRequest calls it, so the core works whether or not the program called it first.
void StartSnmpLibrary();

// Shuts the library down, if it was started. Called once at the end of the program.
void StopSnmpLibrary();

}  // namespace kestal
