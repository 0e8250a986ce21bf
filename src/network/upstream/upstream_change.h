#pragma once
// What became of an upstream setting given to the node list (NodeList::SetUpstream, SetGroupUpstream):
// refused, with the operator's message and nothing stored; or taken, with what could not be written of
// it (then it holds until the list goes).
#include <string>

#include "model/write_failures.h"

namespace kestal {

struct UpstreamChange {
    std::string refusal;     // a sentence for the operator (UTF-8); empty when the setting was taken
    WriteFailures failures;  // a setting taken: the file that could not be written

    bool Taken() const { return refusal.empty(); }
};

}  // namespace kestal
