#pragma once
// The one way the core asks for the operator's attention. The core never shows a window: where the
// station must tell the operator something (a missing catalogue, a moved board, a damaged file), it
// passes the exact text to a Prompter. The GUI shows it in a message box; the command line prints it;
// tests record it. The core asks the operator nothing and never waits for an answer.
#include <string>

namespace kestal {

// Message-box captions used by the station.
inline constexpr const char* kCaptionMessage = "Message";
inline constexpr const char* kCaptionWarning = "Внимание";

class Prompter {
public:
    virtual ~Prompter() = default;

    // A notice or error with an OK button. Text and caption are UTF-8.
    virtual void Show(const std::string& text, const std::string& caption) = 0;
};

}  // namespace kestal
