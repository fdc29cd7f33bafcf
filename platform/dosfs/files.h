#pragma once

// Deleting and renaming files through the DOS view, with names resolved as by open.

#include <string>
#include <string_view>
#include <vector>

namespace dos {

// 0 on success, -1 when the file is missing or cannot be deleted.
[[nodiscard]] int unlink(std::string_view dosPath);
// Renames a file within its drive; a target that exists under another case is replaced
// under its existing spelling. 0 on success, -1 on failure.
[[nodiscard]] int rename(std::string_view from, std::string_view to);

// Puts freshly written and closed ".new" files in place of their ".dat" files in the order
// DOS programs spell as "delete .old, rename .dat to .old, rename .new to .dat, delete .old",
// but without a moment in which a ".dat" is missing or incomplete: each old file is
// hard-linked to its ".old" name and the new one renamed over it. Until finish(), every
// file put in place can be rolled back, so a failure on a later file of the same set
// leaves every ".dat" as it was.
class Replacement {
  public:
    Replacement() = default;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement() { finish(); }

    // False, with datName as it was, when newName could not be put in its place.
    [[nodiscard]] bool put(std::string_view newName, std::string_view datName,
                           std::string_view oldName);
    // Undoes every put() so far: each ".dat" gets its old content back and the new
    // content goes back to its ".new" name.
    void rollBack();
    // Syncs the directories and removes the ".old" links.
    void finish();

  private:
    struct Step {
        std::string newHost, datHost, oldHost;
        bool linked;
    };
    std::vector<Step> m_steps;
};

} // namespace dos
