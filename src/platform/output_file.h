#pragma once
// A file the operator names for an output (a CSV export, a graph picture, a journal export): the output
// goes where the name leads, and the name stays what it was.
//
//  - A regular file, or a name not taken yet, is replaced whole (WriteFileAtomically: a temporary file
//    beside it, renamed over it), keeping the permission bits of the file it replaces. No folder is
//    made: one that does not exist is a mistyped name.
//  - A symbolic link is followed to its end; that file is replaced as above, beside it, and the link
//    stays as it was. A link that leads nowhere yet creates the file it names.
//  - A FIFO or a character device (a terminal, /dev/null) is written through, never replaced. A FIFO
//    that no process reads is refused rather than waited for.
//  - An open file of this process (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is written through that
//    descriptor, where it stands: an output redirected with ">>" is appended to.
//  - Anything else (a folder, a block device, a socket) is refused.
#include <filesystem>
#include <string>
#include <string_view>

namespace kestal {

// Writes `content` to the output `path` names, as above. "" when all of it was written, else the
// reason for the operator (without the file's name); a replaced file then keeps what it held.
std::string WriteOutputFile(const std::filesystem::path& path, std::string_view content);

}  // namespace kestal
