#include "commit_notes.h"

#include "dosfs/directory.h"
#include "messages.h"

bool CommitNotes(const Place& place, const notefiles::NoteFileEdit& notes,
                 const dos::FileIdentity& readAs, const notefiles::OwnedElsewhere& ownedElsewhere,
                 std::string& error, const CommittedBeside* beside, dos::Directory* listed) {
    bool anyChange = notes.changed() || (beside && beside->changed);
    // The commit lists the directory under its lock, unless the listing given is still the
    // directory's then; a listing before it is needed only to tell whether a commit of
    // nothing has leftovers to clear, and one given is read again where it is out of date.
    dos::Directory opened;
    dos::Directory& directory = listed ? *listed : opened;
    if (listed && !anyChange)
        static_cast<void>(directory.unchangedSinceListed());
    if ((!listed && !directory.openHost(place.host)) || (!anyChange && !directory.list())) {
        error = "cannot open " + place.host;
        return false;
    }
    std::vector<dos::CommitFile> files = {{std::string(notefiles::kNoteFileName), {}, {}}};
    std::vector<dos::KnownFile> known = {{{}, readAs}};
    if (readAs.exists)
        known[0].bytes = notes.original();
    if (beside) {
        files.push_back(beside->file);
        known.push_back(beside->known);
    }
    if (!anyChange && !dos::hasLeftovers(directory, files))
        return true;
    dos::CommitResult result = dos::commit(
        directory, place.dos, files,
        [&](const dos::FileContents& now) {
            dos::FileContents wanted(files.size());
            if (notes.changed())
                wanted[0] = notes.bytesOn(now[0].value_or(""), ownedElsewhere);
            if (beside)
                wanted[1] = beside->change(now[1]);
            return wanted;
        },
        &known);
    for (const std::string& leftover : result.leftovers)
        ReportFailure("cannot remove " + leftover, "it stays beside the notes");
    if (!result.ok)
        error = result.error;
    return result.ok;
}
