/*
 * Keeps a settings file in memory as its lines of text, so comments, blank lines and order survive
 * an edit. The constructor finds the file, decodes it and splits it once; each lookup then scans
 * the lines again through Find, with no index to keep in step. A write changes the lines and calls
 * Save, which writes them all to a temporary file and renames it over the target. Since the file
 * is not read again, a write puts back the lines this object holds.
 */
#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Exceptions.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;

namespace plat {

namespace {

// The exact name wins; otherwise the folder is searched for a name equal but for case. Only the
// last part of the path is matched this way. With no match the path comes back as given, and a
// later Save creates it under that name.
std::string ResolveFileNoCase(const std::string& path) {
    std::error_code ec;
    if (fs::exists(path, ec)) return path;
    fs::path p(path);
    fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::string want = FoldCase(p.filename().string());
    // The error_code forms make a missing or unreadable folder end the loop instead of throwing.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (FoldCase(it->path().filename().string()) == want) return it->path().string();
    return path;
}

// "[name]" header of a line, or false.
bool SectionName(const std::string& line, std::string& name) {
    std::string t = Trim(line);
    // "[ Rede ]" gives "Rede". Text after the closing bracket makes the line no header at all.
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
    name = Trim(t.substr(1, t.size() - 2));
    return true;
}

[[noreturn]] void Falha(const std::string& path, int erro) {
    throw EInOutError("Não foi possível gravar o arquivo " + path + ": " + std::strerror(erro));
}

// A new file beside the target, removed unless renamed into its place.
class TempFile {
public:
    // Made in the target's own folder because rename cannot cross file systems. mkostemp writes
    // the name it chose over the X's in path_, which must therefore stay as it is until the rename
    // or the unlink.
    explicit TempFile(const std::string& target) : path_(target + ".XXXXXX"), target_(target) {
        fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
        if (fd_ < 0) Falha(target_, errno);
    }
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!renamed_) ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int fd() const { return fd_; }
    void Write(const std::string& data) {
        size_t done = 0;
        // write may take fewer bytes than asked: if 4096 of 10000 go out, the next turn starts at
        // 4096. An interrupted call is repeated.
        while (done < data.size()) {
            ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) Falha(target_, errno);
            done += static_cast<size_t>(n);
        }
    }
    // Puts the file in the target's place.
    void Commit() {
        const int fd = fd_;
        fd_ = -1;
        // Synced before the rename, so that the target's name does not come to stand for contents
        // that have not reached the disk.
        if (::fsync(fd) != 0 || ::close(fd) != 0) Falha(target_, errno);
        if (::rename(path_.c_str(), target_.c_str()) != 0) Falha(target_, errno);
        renamed_ = true;
    }

private:
    std::string path_;
    std::string target_;
    int fd_ = -1;
    bool renamed_ = false;
};

bool KeyValue(const std::string& line, std::string& key, std::string& value) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') return false;
    // Split at the first equals sign, so "url = a=b" gives the key "url" and the value "a=b". A
    // line with nothing before the sign is not a key.
    size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return !key.empty();
}

// The text as a message shows it: line breaks and NUL written out.
std::string Visible(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\0')
            out += "\\0";
        else
            out += c;
    }
    return out;
}

}  // namespace

void CheckSingleLine(const std::string& text, const std::string& key, const std::string& file) {
    // The length of 3 is given because the constructor would otherwise stop at the NUL and never
    // look for it.
    if (text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos) return;
    throw EInOutError("Não foi possível gravar o arquivo " + file + ": a chave " + Visible(key) +
                      " tem quebra de linha ou caractere nulo");
}

std::string FoldCase(const std::string& utf8) {
    std::u32string cps = Utf8ToCodePoints(utf8);
    // Upper-case letters sit 0x20 below their small forms in ASCII and in Latin-1: Ç is C7 and ç
    // is E7. D7 is the multiplication sign, not a letter, and is left alone. Letters beyond DE are
    // not folded.
    for (char32_t& c : cps) {
        if (c >= U'A' && c <= U'Z')
            c += 0x20;
        else if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
            c += 0x20;
    }
    return CodePointsToUtf8(cps);
}

std::string IniFileText(std::string bytes) {
    // Moves on only after a full match, so it cannot pass the end of the text, where compare would
    // throw.
    size_t marks = 0;
    while (bytes.compare(marks, 3, "\xEF\xBB\xBF") == 0) marks += 3;
    bytes.erase(0, marks);
    // UTF-8 is tried first because Windows-1252 text with accents seldom forms valid UTF-8, while
    // plain ASCII reads the same in both.
    return IsValidUtf8(bytes) ? bytes : Cp1252ToUtf8(bytes);
}

IniFile::IniFile(const std::string& path) : path_(ResolveFileNoCase(path)) {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return;
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = IniFileText(ss.str());
    std::string line;
    // Runs one step past the end to take a last line without a line break. "a\r\nb" gives "a" and
    // "b"; a break at the very end adds no empty line.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (i < text.size() || !line.empty()) lines_.push_back(line);
            line.clear();
        } else {
            line += text[i];
        }
    }
}

// For the lines "[A]", "x=1", "" and "[B]", looking up x in A gives section 0, key 1 and end 2.
// The end follows the last line that is not blank, comments included, so a new key lands before
// the gap that separates the sections.
IniFile::Position IniFile::Find(const std::string& section, const std::string& key) const {
    Position pos;
    std::string wantSection = FoldCase(Trim(section));
    std::string wantKey = FoldCase(Trim(key));
    bool inside = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        std::string name, k, v;
        if (SectionName(lines_[i], name)) {
            if (inside) break;  // the first section of that name wins
            inside = FoldCase(name) == wantSection;
            if (inside) {
                pos.section = static_cast<long>(i);
                pos.end = static_cast<long>(i) + 1;
            }
            continue;
        }
        if (!inside) continue;
        if (!Trim(lines_[i]).empty()) pos.end = static_cast<long>(i) + 1;
        // The first of several equal keys wins. The scan goes on after it because the end of the
        // section is still needed.
        if (pos.key < 0 && KeyValue(lines_[i], k, v) && FoldCase(k) == wantKey) pos.key = static_cast<long>(i);
    }
    return pos;
}

// An empty key matches no line, since KeyValue refuses one, so only the section is looked up.
bool IniFile::SectionExists(const std::string& section) const { return Find(section, "").section >= 0; }

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
    return Find(section, key).key >= 0;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    Position p = Find(section, key);
    if (p.key < 0) return def;
    std::string k, v;
    KeyValue(lines_[p.key], k, v);
    return v;
}

int IniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    std::string v = ReadString(section, key, "");
    try {
        size_t used = 0;
        int n = std::stoi(v, &used, 10);
        // The whole value must be a number: "12" gives 12, while "12x", an empty value and
        // 99999999999 give the default, the last two through the exception.
        return used == v.size() ? n : def;
    } catch (const std::exception&) {
        return def;
    }
}

std::vector<std::string> IniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    Position p = Find(section, "");
    if (p.section < 0) return keys;
    for (long i = p.section + 1; i < static_cast<long>(lines_.size()); ++i) {
        std::string name, k, v;
        if (SectionName(lines_[i], name)) break;
        // Names come in file order with the file's own spelling, and a repeated key is listed each
        // time.
        if (KeyValue(lines_[i], k, v)) keys.push_back(k);
    }
    return keys;
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    // Checked before lines_ is touched, so a refused write changes neither the memory nor the
    // file.
    for (const std::string* t : {&section, &key, &value}) CheckSingleLine(*t, key, path_);
    Position p = Find(section, key);
    std::string line = Trim(key) + "=" + value;
    if (p.key >= 0) {
        // The whole line is replaced, so the key takes the caller's spelling and the old spacing
        // goes.
        lines_[p.key] = line;
    } else if (p.section >= 0) {
        lines_.insert(lines_.begin() + p.end, line);
    } else {
        if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.push_back("");
        lines_.push_back("[" + Trim(section) + "]");
        lines_.push_back(line);
    }
    Save();
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::DeleteKey(const std::string& section, const std::string& key) {
    Position p = Find(section, key);
    // An absent key returns before Save, so the file is not rewritten for nothing.
    if (p.key < 0) return;
    lines_.erase(lines_.begin() + p.key);
    Save();
}

void IniFile::Save() const {
    // Through a link, the file it names is the one replaced.
    std::error_code ec;
    fs::path target(path_);
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        // Renaming onto the link itself would replace the link and leave the file behind it with
        // its old contents.
        target = fs::weakly_canonical(target, ec);
        if (ec) throw EInOutError("Não foi possível gravar o arquivo " + path_ + ": " + ec.message());
    }
    if (target.has_parent_path()) ForceDirectories(target.parent_path().string());

    std::string text;
    // Each line ends in CRLF here, also when the file was read with LF alone.
    for (const auto& l : lines_) text += l + "\r\n";

    // The file may hold the database password: a new one is the owner's
    // alone, and a replaced one keeps its mode and owner.
    struct stat atual {};
    const bool existe = ::stat(target.c_str(), &atual) == 0;
    // A rename would put a plain file in the place of a device or a pipe, so anything but a
    // regular file is refused.
    if (existe && !S_ISREG(atual.st_mode)) Falha(path_, S_ISDIR(atual.st_mode) ? EISDIR : EINVAL);
    TempFile tmp(target.string());
    // Owner first: a change of owner clears the set-id bits of the mode.
    if (existe && ::fchown(tmp.fd(), atual.st_uid, atual.st_gid) != 0) Falha(path_, errno);
    // Set before the text is written, so the contents are never there under a wider mode than the
    // final one. fchmod is not subject to the umask.
    if (::fchmod(tmp.fd(), existe ? (atual.st_mode & 07777) : 0600) != 0) Falha(path_, errno);
    tmp.Write(text);
    tmp.Commit();
}

}  // namespace plat
