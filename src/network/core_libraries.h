#pragma once
// The libraries the core sets up once per process: a front end (the window, kestal-cli) starts them
// before its first node list and stops them after its last.
namespace kestal {

void StartCoreLibraries();
void StopCoreLibraries();

}  // namespace kestal
