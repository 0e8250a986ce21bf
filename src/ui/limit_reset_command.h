#pragma once
// "Сбросить настройки": after the operator confirms, every limit file of the database folder and of its
// unit folders is deleted and every limit read again (the defaults), on the core's thread after the
// work queued before. A file that could not be deleted is named in the closing message.
class wxWindow;

namespace kestal {

class StationCore;

void ResetLimitSettings(wxWindow* parent, StationCore& core);

}  // namespace kestal
