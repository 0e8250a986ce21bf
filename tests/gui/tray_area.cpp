/*
 * Runs the trayer panel as a child process and watches it from outside through X. The constructor
 * returns as soon as it has forked, so a test calls WaitReady before it counts on the panel; a
 * failed exec shows only as that wait ending in false. IconOfProcess searches the window tree from
 * the root for a viewable window that carries both the process id and the XEmbed mark. Each query
 * opens and closes its own display connection.
 */
#include "gui/tray_area.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "gui/kestal_process.h"

namespace kestal::testing {

namespace {

pid_t WindowPid(Display* display, Window window) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t pid = -1;
    // Xlib hands format 32 items over as C longs, 8 bytes each on 64-bit Linux, hence the cast to
    // unsigned long. A missing or odd property leaves -1.
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && format == 32 && items == 1)
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pid;
}

bool HasProperty(Display* display, Window window, Atom property) {
    int count = 0;
    Atom* properties = XListProperties(display, window, &count);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) found = properties[i] == property;
    if (properties) XFree(properties);
    return found;
}

// Visits every window below `window`, depth first, until `visit` says stop (false). False when stopped.
bool VisitTree(Display* display, Window window, const std::function<bool(Window)>& visit) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A failed query counts as a window without children, so the walk goes on with its siblings.
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return true;
    bool going = true;
    for (unsigned int i = 0; i < count && going; ++i) going = visit(children[i]) && VisitTree(display, children[i], visit);
    if (children) XFree(children);
    return going;
}

}  // namespace

TrayArea::TrayArea() {
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    // The parent keeps the child's pid, or -1 when fork failed, which the other methods test as
    // pid_ <= 0.
    if (pid_ != 0) return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before prctl took effect would send no death signal; the changed parent
    // id reveals it.
    if (::getppid() != parent) ::_exit(127);
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
    }
    ::execlp("trayer", "trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request", "--height",
             "24", static_cast<char*>(nullptr));
    ::_exit(127);
}

TrayArea::~TrayArea() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Until waitpid reaps the child its pid cannot be reused, so both signals reach only the
    // panel.
    if (!WaitUntil([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; }, std::chrono::seconds(5))) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool TrayArea::WaitReady(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    // Each screen has its own selection: screen 0 gives _NET_SYSTEM_TRAY_S0.
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.c_str(), False);
    const bool ready = WaitUntil([&] { return XGetSelectionOwner(display, selection) != None; }, limit);
    XCloseDisplay(display);
    return ready;
}

std::optional<wxRect> TrayArea::IconOfProcess(pid_t pid) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    const Window root = DefaultRootWindow(display);
    std::optional<wxRect> icon;
    // An icon in the area is a window embedded by the XEmbed protocol, which marks it with its info.
    const Atom embedded = XInternAtom(display, "_XEMBED_INFO", False);
    VisitTree(display, root, [&](Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
            WindowPid(display, window) != pid || !HasProperty(display, window, embedded))
            return true;
        int x = 0, y = 0;
        Window child = 0;
        // The attributes give a position relative to the parent window, so the window's own origin
        // is translated to root coordinates.
        XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
        icon = wxRect(x, y, attributes.width, attributes.height);
        return false;
    });
    XCloseDisplay(display);
    return icon;
}

}  // namespace kestal::testing
