#include "walk.h"

#include "dosfs/host_io.h"
#include "messages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <vector>

void walkDirectories(const Place& top, bool recursive, const DirectoryVisitor& visit) {
    struct stat topStatus;
    if (hostio::stat(top.host, &topStatus) != 0) {
        ReportFailure("cannot list " + top.host, std::strerror(errno));
        return;
    }
    std::vector<Place> pending{top};
    Listing listing;
    std::string reason;
    while (!pending.empty()) {
        Place place = std::move(pending.back());
        pending.pop_back();
        if (!listPlace(place, listing, reason)) {
            ReportFailure("cannot list " + place.host, reason);
            continue;
        }
        visit(place, listing);
        if (!recursive)
            continue;
        // Pushed last to first, so the first in byte order is visited next.
        std::size_t firstPushed = pending.size();
        for (const ListedEntry& entry : listing.entries) {
            if (!entry.isDirectory)
                continue;
            // The listing tells a directory, not whether it is reached through a link.
            struct stat status;
            std::string host = hostChild(place, entry.name);
            if (hostio::lstat(host, &status) != 0) {
                // Gone since the listing is no failure; one that cannot be looked at hides
                // what lies below it.
                if (errno != ENOENT)
                    ReportFailure("cannot look at " + host, std::strerror(errno));
                continue;
            }
            if (!S_ISDIR(status.st_mode) || status.st_dev != topStatus.st_dev)
                continue;
            pending.push_back(childPlace(place, entry.name));
        }
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstPushed), pending.end());
    }
}
