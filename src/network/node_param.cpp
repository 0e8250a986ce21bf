/*
 * Blanks, byte by byte, whatever would make a name act as a path.
 */
#include "network/node_param.h"

namespace kestal {

std::string MakeNameSafe(std::string name) {
    for (char& c : name) {
        if (c == '/' || c == '\\' || c == '\0') c = ' ';
    }
    if (name == "." || name == "..") name.assign(name.size(), ' ');
    return name;
}

}  // namespace kestal
