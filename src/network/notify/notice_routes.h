#pragma once
// The notice planner's routes (journal/notice_planner.h) from the channels of notify.ini: the rule's
// kinds and transitions as they are, its units and groups, named by the tree's names, as the ids of
// the units they take. A name the network does not hold is told (one sentence per name) and takes
// nothing; the rest of the rule stays.
#include <string>
#include <vector>

#include "journal/notice_planner.h"
#include "network/node_param.h"
#include "notify/notify_settings.h"

namespace kestal {

std::vector<NoticeRoute> RoutesOf(const NotifySettings& settings, const std::vector<GroupParam>& groups,
                                  std::vector<std::string>& problems);

}  // namespace kestal
