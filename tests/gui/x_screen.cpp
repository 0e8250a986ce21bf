/*
 * Looks at the X display over a connection of its own, so a test sees windows as the server has
 * them and not as the toolkit reports them. The questions about a process or the cover go through
 * ViewableStack, and a window is matched to its process by the pid it publishes. Callers check
 * ok() first, since the other public methods hand the connection to Xlib without testing it.
 */
#include "gui/x_screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

namespace kestal::testing {

struct XScreen::Impl {
    Display* display = nullptr;
    Window cover = 0;

    // Lists the root's direct children that are viewable, from the bottom of the stack to the top,
    // as XQueryTree orders them. Positions count viewable windows only: of three children with the
    // middle one unmapped, the top one has index 1.
    std::vector<Window> ViewableStack() {
        std::vector<Window> stack;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        XSync(display, False);
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
            return stack;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                stack.push_back(children[i]);
        }
        if (children) XFree(children);
        return stack;
    }

    // Gives -1 when the window has no such property or it is not a single 32-bit CARDINAL.
    pid_t WindowPid(Window window) {
        Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        pid_t pid = -1;
        // Xlib returns format 32 items as longs, even where a long has 64 bits, hence the cast to
        // unsigned long.
        if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &items, &after, &data) == Success &&
            data && format == 32 && items == 1)
            pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return pid;
    }
};

XScreen::XScreen() : impl_(std::make_unique<Impl>()) { impl_->display = XOpenDisplay(nullptr); }

XScreen::~XScreen() {
    if (!impl_->display) return;
    if (impl_->cover) XDestroyWindow(impl_->display, impl_->cover);
    XCloseDisplay(impl_->display);
}

bool XScreen::ok() const { return impl_->display != nullptr; }

// The last match wins, so this is the topmost window of the process: with owners p, q, p the
// answer for p is 2. It is -1 if none is viewable.
int XScreen::StackPositionOfProcess(pid_t pid) {
    const std::vector<Window> stack = impl_->ViewableStack();
    int position = -1;
    for (size_t i = 0; i < stack.size(); ++i)
        if (impl_->WindowPid(stack[i]) == pid) position = static_cast<int>(i);
    return position;
}

int XScreen::WindowCountOfProcess(pid_t pid) {
    int count = 0;
    for (Window window : impl_->ViewableStack())
        if (impl_->WindowPid(window) == pid) ++count;
    return count;
}

std::vector<std::string> XScreen::WindowTitlesOfProcess(pid_t pid) {
    std::vector<std::string> titles;
    Atom netName = XInternAtom(impl_->display, "_NET_WM_NAME", False);
    for (Window window : impl_->ViewableStack()) {
        if (impl_->WindowPid(window) != pid) continue;
        XTextProperty text{};
        std::string title;
        if (XGetTextProperty(impl_->display, window, &text, netName) && text.value) {
            title.assign(reinterpret_cast<char*>(text.value), text.nitems);
            XFree(text.value);
        }
        // An untitled window adds an empty string, so there is one entry for each viewable window
        // of the process.
        titles.push_back(title);
    }
    return titles;
}

// Sends the topmost window of the process the message a window manager's close button sends. True
// means that the request went out, not that the window has closed; its program decides that.
bool XScreen::RequestClose(pid_t pid) {
    Window target = 0;
    for (Window window : impl_->ViewableStack())
        if (impl_->WindowPid(window) == pid) target = window;
    if (!target) return false;
    Display* d = impl_->display;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, target, False, NoEventMask, &event);
    XSync(d, False);
    return true;
}

void XScreen::ShowCover() {
    Display* d = impl_->display;
    const int screen = DefaultScreen(d);
    impl_->cover = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, DisplayWidth(d, screen),
                                       DisplayHeight(d, screen), 0, BlackPixel(d, screen),
                                       WhitePixel(d, screen));
    XMapRaised(d, impl_->cover);
    XSync(d, False);
}

// Needs ShowCover first, which creates the window raised here.
void XScreen::RaiseCover() {
    XRaiseWindow(impl_->display, impl_->cover);
    XSync(impl_->display, False);
}

// Counts in the same list as StackPositionOfProcess, so the two compare directly: the larger
// position lies on top.
int XScreen::StackPositionOfCover() {
    const std::vector<Window> stack = impl_->ViewableStack();
    for (size_t i = 0; i < stack.size(); ++i)
        if (stack[i] == impl_->cover) return static_cast<int>(i);
    return -1;
}

}  // namespace kestal::testing
