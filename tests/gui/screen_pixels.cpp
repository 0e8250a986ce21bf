/*
 * Copies a window's rectangle out of the X root window, over a display connection of its own, and
 * turns each X pixel into 8-bit red, green and blue through the image's channel masks. The
 * comparison makes no X calls; a failed capture reaches it as an invalid image and counts as the
 * greatest difference.
 */
#include "gui/screen_pixels.h"

#include <wx/window.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace kestal::testing {

namespace {

// The colour of one channel of an X pixel, scaled to 0..255.
unsigned char Channel(unsigned long pixel, unsigned long mask) {
    // A zero mask has no set bit, so the loop below would have nothing to stop at.
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    // For mask 0xF800 the shift is 11 and max is 31, so a channel value of 16 becomes 16 * 255 /
    // 31 = 131.
    const unsigned long max = mask >> shift;
    return static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

wxImage ClientAreaOnScreen(wxWindow& window) {
    window.Update();
    Display* display = XOpenDisplay(nullptr);
    if (!display) return {};
    const wxPoint origin = window.ClientToScreen(wxPoint(0, 0));
    const wxSize size = window.GetClientSize();
    wxImage shot;
    // An empty client area skips the request, and shot then stays invalid, as it does when
    // XGetImage returns null.
    XImage* image = size.x > 0 && size.y > 0
                        ? XGetImage(display, DefaultRootWindow(display), origin.x, origin.y,
                                    static_cast<unsigned>(size.x), static_cast<unsigned>(size.y), AllPlanes, ZPixmap)
                        : nullptr;
    if (image) {
        shot.Create(size);
        for (int y = 0; y < size.y; ++y) {
            for (int x = 0; x < size.x; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                shot.SetRGB(x, y, Channel(pixel, image->red_mask), Channel(pixel, image->green_mask),
                            Channel(pixel, image->blue_mask));
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return shot;
}

int DifferingPixels(const wxImage& shown, const wxImage& expected) {
    if (!shown.IsOk() || !expected.IsOk()) return std::numeric_limits<int>::max();
    const int width = std::min(shown.GetWidth(), expected.GetWidth());
    const int height = std::min(shown.GetHeight(), expected.GetHeight());
    int differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int dr = std::abs(shown.GetRed(x, y) - expected.GetRed(x, y));
            const int dg = std::abs(shown.GetGreen(x, y) - expected.GetGreen(x, y));
            const int db = std::abs(shown.GetBlue(x, y) - expected.GetBlue(x, y));
            // The channel furthest off decides, so a pixel counts once at most: a difference of 8
            // still passes, 9 does not.
            if (std::max({dr, dg, db}) > 8) ++differing;
        }
    }
    return differing;
}

}  // namespace kestal::testing
