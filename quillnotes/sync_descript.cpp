// quillnotes sync-descript: the notes and descript.ion, both ways.

#include "commands.h"
#include "descript_ion.h"
#include "dosfs/names.h"
#include "dosfs/read_file.h"
#include "dosfs/replace.h"
#include "messages.h"
#include "sync.h"

#include <memory>

namespace {

constexpr std::string_view kDescriptName = "descript.ion";
// The name Unix ports of the file managers give it, hidden as dot files are.
constexpr std::string_view kHiddenDescriptName = ".descript.ion";

class DescriptStore : public CommentStore {
  public:
    bool open(const Place& place, const Listing& listing) override {
        m_fileName.clear();
        std::string bytes;
        // Found whatever it is: a directory of the name is a file that cannot be read.
        for (const ListedEntry& entry : listing.entries)
            if (dos::equalFolded(entry.name, kDescriptName))
                m_fileName = entry.name;
        dos::ReadResult read{dos::ReadStatus::Missing, {}, {}};
        if (!m_fileName.empty())
            read = dos::readListedFile(place.host, m_fileName, bytes);
        std::string hiddenBytes;
        dos::ReadResult hidden = dos::readListedFile(place.host, kHiddenDescriptName, hiddenBytes);
        if (hidden.unreadable() || read.unreadable()) {
            const dos::ReadResult& failed = read.unreadable() ? read : hidden;
            ReportFailure("cannot read " + failed.host,
                          failed.reason + "; the directory is left as it is");
            return false;
        }
        if (hidden.ok() && read.ok())
            Warn(place.host, "holds descript.ion and .descript.ion; .descript.ion is ignored");
        else if (hidden.ok()) {
            m_fileName = kHiddenDescriptName;
            bytes = std::move(hiddenBytes);
        }
        if (m_fileName.empty())
            m_fileName = kDescriptName;
        m_file = std::make_unique<DescriptIon>(std::move(bytes));
        return true;
    }

    bool holds(const Place&, const ListedEntry&) override { return true; }

    std::optional<std::string> comment(const Place&, const ListedEntry& entry) override {
        return m_file->description(dos::hostName(entry.name));
    }

    void setComment(const Place& place, const ListedEntry& entry,
                    const std::string& text) override {
        std::string error;
        if (!m_file->setDescription(dos::hostName(entry.name), text, error))
            ReportFailure(hostChild(place, entry.name),
                          "not written to " + hostChild(place, m_fileName) + ": " + error);
    }

    // Both files change together, or neither does.
    void close(const Place& place, const notefiles::NoteFileEdit& notes) override {
        if (!notes.changed() && !m_file->changed())
            return;
        dos::Replacement replacement;
        bool ok = (!notes.changed() || replacement.stage(noteFilePath(place), notes.bytes())) &&
                  (!m_file->changed() ||
                   replacement.stage(dosChild(place, m_fileName), m_file->bytes())) &&
                  replacement.commit();
        if (!ok)
            ReportFailure("the directory was left as it was", replacement.error());
    }

  private:
    std::string m_fileName;
    std::unique_ptr<DescriptIon> m_file;
};

} // namespace

int SyncDescriptIon(const Arguments& args) {
    if (args.operands().size() > 1)
        return UsageError("sync-descript takes one directory");
    Place top;
    if (!TargetDirectory(args.operands(), top))
        return ExitCode();
    DescriptStore store;
    SyncDirectories(top, args.has("--recursive"), store);
    return ExitCode();
}
