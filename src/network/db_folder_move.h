#pragma once
// What moving the databases to another folder came to (NodeList::MoveDatabases).

namespace kestal {

enum class DbFolderMove {
    Current,      // the folder is the working folder or its rrd folder: nothing done
    NotCreated,   // its rrd folder could not be made: nothing moved, the setting unchanged
    Moved,        // every unit folder moved and the setting written
    PartlyMoved,  // some files stayed behind (the operator told which folder keeps them); setting written
    NotSaved,     // moved, but the setting could not be written: the next start looks in the old folder
};

}  // namespace kestal
