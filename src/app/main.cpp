// The station's entry point: chooses the station folder (the only command-line option is
// "--station DIR"), then runs App. A folder that cannot be used ends the program with a message and
// exit status 2; a start that handed control to the running station ends with status 0, one that
// found it running but could not reach it with status 1.
#include <wx/app.h>
#include <wx/init.h>

#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/process_memory.h"
#include "platform/station_folder.h"

int main(int argc, char** argv) {
    kestal::KeepFreedMemory();
    std::signal(SIGPIPE, SIG_IGN);  // a peer that hangs up (the caching daemon) fails a write, not the station
    std::vector<std::string> args(argv + 1, argv + argc);
    kestal::StationFolderChoice choice = kestal::ChooseStationFolder(args, kestal::ExecutableFolder());
    if (!choice.error.empty()) {
        std::cerr << "kestal: " << choice.error << "\n";
        return 2;
    }

    std::vector<char*> toolkitArgs{argv[0]};
    for (std::string& arg : args) toolkitArgs.push_back(arg.data());
    toolkitArgs.push_back(nullptr);
    int toolkitArgc = static_cast<int>(toolkitArgs.size()) - 1;

    std::optional<int> handOverStatus;
    wxApp::SetInstance(new kestal::App(choice.folder, handOverStatus));
    const int status = wxEntry(toolkitArgc, toolkitArgs.data());
    return handOverStatus.value_or(status);
}
