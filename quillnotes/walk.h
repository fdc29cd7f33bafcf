#pragma once

// The directories a command works on: one, or a whole tree below it.

#include "places.h"

#include <functional>

using DirectoryVisitor = std::function<void(const Place& place, const Listing& listing)>;

// Lists `top` and gives it to `visit`; with `recursive`, then every directory below it, each
// listed once, parents before their subdirectories and these in byte order. The walk never
// follows a symbolic link to a directory and never enters another file system mounted below
// `top`, so it stays in the tree it was given. A directory that cannot be listed is reported
// as failed, and what lies below it is not reached.
void walkDirectories(const Place& top, bool recursive, const DirectoryVisitor& visit);
