// quillnotes sync-descript: the notes and descript.ion, both ways.

#include "commands.h"
#include "commit_notes.h"
#include "descript_ion.h"
#include "dosfs/names.h"
#include "dosfs/read_file.h"
#include "messages.h"
#include "sync.h"

#include <memory>

namespace {

// Holds a directory's comments in a description file, as the store that SyncDirectories works
// with. open loads the file into a DescriptIon in memory, comment and setComment work on that
// copy, and close hands the result to CommitNotes together with the note file's changes. The file
// name, contents and identity that open found are needed again by close, so both calls must be for
// the same directory. One store serves the whole run, and open replaces what the directory before
// left in it.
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
        // Missing stands when no listed name matches, so that the hidden file can take its place
        // below.
        dos::ReadResult read{dos::ReadStatus::Missing, {}, {}};
        if (!m_fileName.empty())
            read = dos::readListedFile(place.host, m_fileName, bytes);
        std::string hiddenBytes;
        dos::ReadResult hidden = dos::readListedFile(place.host, kHiddenDescriptName, hiddenBytes);
        // One unreadable file stops this directory even where the other could be read; a missing
        // one is no failure. m_file is not replaced on this path, so it is null or an earlier
        // directory's, and nothing may use it after false.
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
        // Neither file exists: this is the name a new one gets if a comment is set.
        if (m_fileName.empty())
            m_fileName = kDescriptName;
        m_read = hidden.ok() && !read.ok() ? hidden : read;
        // Copied before the move below takes the bytes away; close compares the file on disk with
        // it.
        m_original = bytes;
        m_set.clear();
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
        // A refused text stays out of m_set, so close does not try it again.
        if (!m_file->setDescription(dos::hostName(entry.name), text, error))
            ReportFailure(hostChild(place, entry.name),
                          "not written to " + hostChild(place, m_fileName) + ": " + error);
        else
            m_set.emplace_back(dos::hostName(entry.name), text);
    }

    // Both files change together, or neither does; each change is made again on what
    // another program left in either.
    void close(const Place& place, const Listing& listing, const notefiles::NoteFileEdit& notes,
               const dos::FileIdentity& readAs) override {
        CommittedBeside descript;
        descript.file = {m_fileName, {}, {}};
        descript.changed = m_file->changed();
        // No contents means that no file was read, which is not the same as an empty one. The view
        // points into m_original, which must stay as it is until CommitNotes returns.
        descript.known = {m_read.ok() ? std::optional<std::string_view>(m_original) : std::nullopt,
                          m_read.identity};
        descript.change = [&](const std::optional<std::string>& now) -> std::optional<std::string> {
            if (!m_file->changed())
                return std::nullopt;
            // A missing file counts as empty, so a new one gets m_file's bytes too. Over any other
            // contents those bytes would undo the other program's work, so only the recorded
            // descriptions are set again: if it added one for b.txt while this run set one for
            // a.txt, the file ends up with both.
            if (now.value_or("") == m_original)
                return m_file->bytes();
            DescriptIon again(now.value_or(""));
            std::string error;
            for (const auto& [name, text] : m_set)
                if (!again.setDescription(name, text, error))
                    ReportFailure(hostChild(place, name), error);
            return again.changed() ? std::optional<std::string>(again.bytes()) : std::nullopt;
        };
        std::string error;
        if (!CommitNotes(place, notes, readAs,
                         notefiles::ownedByCaseVariants(listing.caseVariantsLeftOut), error,
                         &descript))
            ReportFailure("the directory was left as it was", error);
    }

  private:
    std::string m_fileName;
    dos::ReadResult m_read; // what reading it found, with its identity
    std::string m_original;
    std::unique_ptr<DescriptIon> m_file;
    // The descriptions set, by host name, to make again on a file another program changed.
    std::vector<std::pair<std::string, std::string>> m_set;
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
