#pragma once

#include <string>

#include "editor-support/studio/scene/SerializeData.h"

namespace studio {

// The fields scene components read from their entry, in either form. In the compact form the
// entry's members are read by position (1 class name, 2 component name, the file-data member,
// 5 loop, 6 selected action; the file data's 0 path, 1 plist, 2 resource type), each only when
// the entry has it.
struct ComponentEntry
{
    // False for a null record or one without any form.
    bool read(const SerializeData* data, int fileDataPosition);

    bool binary = false;
    bool hasClassName = false;
    std::string className;
    std::string name;
    bool hasFileData = false;
    bool hasPath = false;
    std::string path;
    bool hasPlist = false;
    std::string plist;
    int resourceType = -1;
    int loop = 0;
    std::string selectedAction;
};

} // namespace studio
