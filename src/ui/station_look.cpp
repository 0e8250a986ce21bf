/*
 * Loads the station's icon and gives windows their common font and their final size and place.
 */
#include "ui/station_look.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/window.h>

#include "platform/station_folder.h"

namespace kestal {

wxIcon LoadStationIcon(const std::filesystem::path& stationFolder) {
    // The PNG handler is registered once, on first need; wxImage owns it from then on.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    const std::filesystem::path file = DataFolder(stationFolder) / kIconFileName;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return wxIcon();
    wxImage image;
    {
        wxLogNull quiet;  // a damaged file gives no icon, not a toolkit error box
        if (!image.LoadFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG)) return wxIcon();
    }
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(image));
    return icon;
}

void ApplyStationFont(wxWindow* window) { window->SetFont(window->GetFont().Scaled(1.1f)); }

void FitOnceShown(wxWindow* dialog, std::function<void()> fit) {
    dialog->Bind(wxEVT_SHOW, [dialog, fit](wxShowEvent& event) {
        // Lets the other handlers of the show event run too.
        event.Skip();
        if (!event.IsShown()) return;
        // The fit waits until the show event has been handled; centring comes last because it
        // depends on the fitted size.
        dialog->CallAfter([dialog, fit] {
            if (fit) {
                fit();
            } else {
                dialog->Fit();
                dialog->Layout();
            }
            dialog->CentreOnParent();
        });
    });
}

}  // namespace kestal
