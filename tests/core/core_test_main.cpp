// The core tests' entry point. The SNMP library is started on the main thread before any test, as
// every program of the station starts it (network/core_libraries.h): tests start threads of their
// own, station cores among them, which never start it themselves.
#include <gtest/gtest.h>

#include "network/core_libraries.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    kestal::StartCoreLibraries();
    const int result = RUN_ALL_TESTS();
    kestal::StopCoreLibraries();
    return result;
}
