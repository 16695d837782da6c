#pragma once
// INI settings files as the station programs share them: sections and keys
// in any letter case (accented Latin letters folded too, for "CONFIGURAÇÃO"),
// values trimmed, CRLF or LF lines. Files written by older tools in
// Windows-1252 are read too; we always write UTF-8. A write replaces the file
// in one rename, so a failure never leaves it truncated; the new file keeps
// the mode and owner of the one it replaces, and a file made anew is 0600
// (PDVService.ini holds the database password).
#include <string>
#include <vector>

namespace plat {

class IniFile {
public:
    // Loads the file when it exists (a missing file reads as empty). The name
    // is looked up ignoring letter case inside its folder.
    explicit IniFile(const std::string& path);

    const std::string& FileName() const { return path_; }
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    std::vector<std::string> ReadSection(const std::string& section) const;  // key names

    // Changes the value (adding section and key when missing) and saves. A
    // section, key or value holding CR, LF or NUL is refused (EInOutError
    // naming the key; the file is left as it was): written as it stands it
    // would start lines of its own, a section header or another key.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void DeleteKey(const std::string& section, const std::string& key);

private:
    struct Position {
        long section = -1;  // line of the "[section]" header
        long key = -1;      // line of the key, when present
        long end = 0;       // line after the section's last key
    };
    Position Find(const std::string& section, const std::string& key) const;
    void Save() const;  // throws EInOutError; the file is then unchanged

    std::string path_;
    std::vector<std::string> lines_;
};

// Throws EInOutError, naming `key` and `file`, when `text` holds CR, LF or
// NUL: a settings text must stay on its one line.
void CheckSingleLine(const std::string& text, const std::string& key, const std::string& file);

// The text of a settings file's bytes: every byte-order mark at its start
// dropped (an editor that adds one to a file that has one leaves two, and
// the second would hide the first section), then UTF-8, or Windows-1252
// when the bytes are not valid UTF-8.
std::string IniFileText(std::string bytes);

// Folds letter case for comparing section and key names.
std::string FoldCase(const std::string& utf8);

}  // namespace plat
