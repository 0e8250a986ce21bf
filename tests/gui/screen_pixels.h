#pragma once
// What the X server shows: the pixels on screen of a window's client area, read back from the
// display the test's windows are on, as a screenshot would have them.
#include <wx/image.h>

class wxWindow;

namespace kestal::testing {

// The client area of `window` as it is on screen now (after the toolkit has drawn what it had
// pending). An invalid image when the display cannot be read.
wxImage ClientAreaOnScreen(wxWindow& window);

// How many pixels of the part that `shown` and `expected` have in common (both from their top left
// corner) differ by more than a small amount in any colour; the largest int when either image is invalid.
int DifferingPixels(const wxImage& shown, const wxImage& expected);

}  // namespace kestal::testing
