#pragma once

#include "places.h"

#include <string>

// The name of an entry's record: a directory's in brackets ("[letters]").
inline std::string recordName(const ListedEntry& entry) {
    return entry.isDirectory ? "[" + entry.name + "]" : entry.name;
}
