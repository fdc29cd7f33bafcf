// quillnotes sync-xattr: the notes and the extended attribute user.xdg.comment, which file
// managers of the free desktops show as a file's comment, both ways.

#include "commands.h"
#include "commit_notes.h"
#include "dosfs/host_io.h"
#include "messages.h"
#include "sync.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr const char* kCommentAttribute = "user.xdg.comment";

class XattrStore : public CommentStore {
  public:
    bool open(const Place&, const Listing&) override { return true; }

    // A link's attribute would be its file's, which may lie anywhere: links are passed over
    // (and the user namespace holds nothing on a link itself). An entry whose comment cannot
    // be read is passed over too, so that it is never written over.
    bool holds(const Place& place, const ListedEntry& entry) override {
        struct stat status;
        std::string host = hostChild(place, entry.name);
        if (hostio::lstat(host, &status) != 0) {
            ReportFailure(host, std::strerror(errno));
            return false;
        }
        if (S_ISLNK(status.st_mode))
            return false;
        m_comment.reset();
        std::string value;
        if (hostio::getxattr(host, kCommentAttribute, value) == 0)
            m_comment = std::move(value);
        else if (errno != ENODATA) {
            ReportFailure("cannot read the comment of " + host, std::strerror(errno));
            return false;
        }
        return true;
    }

    // Read by holds(), which the sync asks first.
    std::optional<std::string> comment(const Place&, const ListedEntry&) override {
        return m_comment;
    }

    void setComment(const Place& place, const ListedEntry& entry,
                    const std::string& text) override {
        std::string host = hostChild(place, entry.name);
        if (hostio::setxattr(host, kCommentAttribute, text) != 0)
            ReportFailure("cannot write the comment of " + host, std::strerror(errno));
    }

    void close(const Place& place, const Listing& listing, const notefiles::NoteFileEdit& notes,
               const dos::FileIdentity& readAs) override {
        std::string error;
        if (!CommitNotes(place, notes, readAs,
                         notefiles::ownedByCaseVariants(listing.caseVariantsLeftOut), error))
            ReportFailure("the notes were not saved", error);
    }

  private:
    std::optional<std::string> m_comment;
};

} // namespace

int SyncXattr(const Arguments& args) {
    if (args.operands().size() > 1)
        return UsageError("sync-xattr takes one directory");
    Place top;
    if (!TargetDirectory(args.operands(), top))
        return ExitCode();
    // A walk stays on the file system it starts on: one look at the top tells for all.
    std::string value;
    if (hostio::getxattr(top.host, kCommentAttribute, value) != 0 &&
        (errno == ENOTSUP || errno == EOPNOTSUPP)) {
        ReportFailure(top.host,
                      "its file system keeps no extended attributes; nothing was changed");
        return ExitCode();
    }
    XattrStore store;
    SyncDirectories(top, args.has("--recursive"), store);
    return ExitCode();
}
