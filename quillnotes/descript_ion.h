#pragma once

// descript.ion, the file comments of the old DOS shells and of the two-panel file managers:
// one line a file, unsorted, the name (in double quotes where it holds a blank), a blank and
// the description. A Ctrl-D (0x04) ends the description: what follows it on the line belongs
// to other programs, each part an identification byte and its data, and is kept byte for
// byte. A description over several lines is one line with "\n" for each line break and "\\"
// for a backslash, marked by the part 0x04 0xC2 (the byte alone, no data).
//
// The file is UTF-8, with or without a byte-order mark, or an 8-bit code page; one that is
// not UTF-8 is read as Windows-1252 and written back so. A new file is UTF-8 with the mark.
// Lines end as the file's first line ends (CR LF in a new file).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum class DescriptEncoding { Utf8, Utf8WithBom, Windows1252 };

class DescriptIon {
  public:
    // The bytes of the file; empty for one that is not there yet.
    explicit DescriptIon(std::string bytes);
    DescriptIon(const DescriptIon&) = delete;
    DescriptIon& operator=(const DescriptIon&) = delete;

    DescriptEncoding encoding() const { return m_encoding; }

    // The description of a file as one line of UTF-8 text, the lines of a description over
    // several joined with blanks; nullopt where the file has no line for the name. Names
    // match as the host spells them, else without regard to case, as on DOS.
    std::optional<std::string> description(std::string_view hostName) const;

    // Gives a file this description (UTF-8, its line breaks as blanks): its line changes in
    // place, keeping what other programs keep behind a Ctrl-D, or a new line goes at the
    // end. False, with the reason, for a name or a description the file's code page cannot
    // hold whole: then nothing changes, since a "?" in place of a character would be taken
    // for the description by the next sync and by every other reader.
    [[nodiscard]] bool setDescription(std::string_view hostName, std::string_view text,
                                      std::string& error);

    bool changed() const { return m_changed; }
    std::string bytes() const;

  private:
    struct Line {
        std::string text;     // without its line end
        std::string_view end; // "\r\n", "\n", or none for a last line without one
        std::string name;     // as the host spells it (UTF-8); empty for a line of no file
        std::size_t descriptionStart = 0, descriptionEnd = 0; // in text
    };
    void parseLine(Line& line) const;
    std::optional<std::size_t> lineOf(std::string_view hostName) const;
    std::string decode(std::string_view bytes) const;
    // Appends the text in the file's encoding; false, with the reason naming the first
    // character its code page has no byte for and what the text is (`what`), where it
    // cannot hold it.
    bool encode(std::string_view text, std::string_view what, std::string& out,
                std::string& error) const;

    DescriptEncoding m_encoding = DescriptEncoding::Utf8WithBom;
    std::string_view m_lineEnd = "\r\n";
    std::vector<Line> m_lines;
    // A Ctrl-Z that ends the file for a DOS reader stays behind every line.
    bool m_endMark = false;
    std::unordered_map<std::string, std::vector<std::size_t>> m_byFoldedName;
    bool m_changed = false;
};
