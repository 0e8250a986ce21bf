// The GUI tests' entry point. The toolkit is started only to run tests: listing them (which the build
// does to discover them) needs no display.
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/trivial.hpp>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <iostream>

#include "network/core_libraries.h"

namespace {

class GuiTestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// A failed toolkit assertion is a failed test, never a silenced one.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str(), line)
        << "wx assertion \"" << cond.utf8_string() << "\" in " << func.utf8_string() << ": "
        << msg.utf8_string();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    // The diagnostic log has no file here; its records go to the error output, and only those the
    // station would keep (warnings and worse).
    boost::log::core::get()->set_filter(boost::log::trivial::severity >= boost::log::trivial::warning);
    // Before the toolkit and any window's station core, as the program starts them: started later by
    // the core's thread, the SNMP library's start rewrote the environment while the toolkit read it.
    kestal::StartCoreLibraries();

    wxApp::SetInstance(new GuiTestApp);
    if (!wxEntryStart(argc, argv)) {
        std::cerr << "The toolkit could not start: the GUI tests need a display (xvfb-run).\n";
        return 1;
    }
    wxTheApp->CallOnInit();
    wxSetAssertHandler(&FailOnAssert);
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    kestal::StopCoreLibraries();
    return result;
}
