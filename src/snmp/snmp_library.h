#pragma once
// The SNMP library's process-wide state: started once, before the first request, shut down at exit.
// Start-up reads no configuration and no persistent state of the machine and keeps no persistent
// files; the library's messages go to the diagnostic log (warnings and worse), never to stdout or
// stderr.
//
// The start changes what every thread of the process shares and reads without a lock: the
// environment (no MIB module is loaded) and, inside the library's own start, the C library's locale
// (LC_CTYPE). Another thread reading either meanwhile (the toolkit reads the environment as it
// builds and draws windows) may read freed memory. So a program starts the library on its main
// thread before it starts threads of its own, above all the station core's, and no request ever
// starts it on whatever thread asks first.
namespace kestal {

// Initialises the library once per process (later calls do nothing). On the main thread, before the
// program's other threads are started (see above).
void StartSnmpLibrary();

// Throws std::logic_error when the library is not running (never started, or shut down). Every way
// of asking a unit checks it first: a program that forgot the start fails at its first request, with
// the reason, rather than racing its own threads.
void RequireSnmpLibrary();

// Shuts the library down, if it was started. Called once at the end of the program.
void StopSnmpLibrary();

}  // namespace kestal
