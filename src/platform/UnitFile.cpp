/*
 * Builds the systemd unit of a service and its restart drop-in as text, and writes or removes them
 * under a given directory. Paths are derived from the directory and service name by the same
 * functions for writing and removal, so both reach the same files. Both writers share one routine
 * that replaces a file by renaming a finished temporary one. Nothing here makes systemd reload its
 * units.
 */
#include "platform/UnitFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/Exceptions.h"

namespace fs = std::filesystem;

namespace plat {

namespace {

constexpr const char* kDropInName = "recuperacao.conf";

void WriteWhole(const fs::path& path, const std::string& text) {
    std::error_code ec;
    // An error here is not checked: if the directory is still missing, opening the temporary file
    // fails and throws.
    fs::create_directories(path.parent_path(), ec);
    fs::path tmp = path;
    // Kept beside the target so that the rename stays within one directory and readers see the old
    // file or the new one, not a half-written one.
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushed before the test, since a full disk may show only when the buffer is written out.
        // The block then closes the file before the rename.
        out.flush();
        if (!out) throw EServiceError("Nao foi possivel gravar " + path.string());
    }
    ::chmod(tmp.c_str(), 0644);
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        throw EServiceError("Nao foi possivel gravar " + path.string());
    }
}

}  // namespace

std::string UnitFileName(const std::string& name) { return name + ".service"; }

std::string UnitFilePath(const std::string& directory, const std::string& name) {
    return (fs::path(directory) / UnitFileName(name)).string();
}

std::string RestartDropInPath(const std::string& directory, const std::string& name) {
    // For "/etc/systemd/system" and "X" this is
    // "/etc/systemd/system/X.service.d/recuperacao.conf".
    return (fs::path(directory) / (UnitFileName(name) + ".d") / kDropInName).string();
}

std::string QuoteExecPath(const std::string& path) {
    // '%' starts a specifier and '$' a variable in Exec lines; blanks,
    // quotes and backslashes need the quoted form.
    std::string escaped;
    // Doubling '%' and '$' works without quotes, so those two do not set this.
    bool quote = false;
    for (char c : path) {
        switch (c) {
            case '%':
                escaped += "%%";
                break;
            case '$':
                escaped += "$$";
                break;
            case '\\':
                escaped += "\\\\";
                quote = true;
                break;
            case '"':
                escaped += "\\\"";
                quote = true;
                break;
            case ' ':
            case '\t':
            case '\'':
            case ';':
                escaped += c;
                quote = true;
                break;
            default:
                escaped += c;
        }
    }
    // "/opt/My App/50%" becomes "/opt/My App/50%%" inside double quotes, while "/opt/app" comes
    // back unchanged.
    return quote ? "\"" + escaped + "\"" : escaped;
}

// With Type=notify systemd counts the start as complete only once the service reports readiness,
// which it must do within the 180 seconds. The description is inserted unescaped, so it must be a
// single line.
std::string UnitFileText(const UnitSettings& s) {
    return "[Unit]\n"
           "Description=" +
           s.description +
           "\n"
           "StartLimitIntervalSec=0\n"
           "\n"
           "[Service]\n"
           "Type=notify\n"
           "ExecStart=" +
           QuoteExecPath(s.executable) +
           "\n"
           "Restart=always\n"
           "RestartSec=500ms\n"
           "TimeoutStartSec=180\n"
           "TimeoutStopSec=infinity\n"
           "\n"
           "[Install]\n"
           "WantedBy=multi-user.target\n";
}

std::string RestartDropInText() {
    return "[Unit]\n"
           "StartLimitIntervalSec=0\n"
           "\n"
           "[Service]\n"
           "Restart=always\n"
           "RestartSec=500ms\n";
}

void WriteUnitFile(const std::string& directory, const UnitSettings& settings) {
    // Tested before anything is written, so a refused path leaves an existing unit untouched.
    if (settings.executable.empty() || settings.executable[0] != '/')
        throw EServiceError("Caminho do executavel nao e absoluto: " + settings.executable);
    WriteWhole(UnitFilePath(directory, settings.name), UnitFileText(settings));
}

void WriteRestartDropIn(const std::string& directory, const std::string& name) {
    WriteWhole(RestartDropInPath(directory, name), RestartDropInText());
}

bool RemoveUnitFile(const std::string& directory, const std::string& name) {
    std::error_code ec;
    fs::path dropIn = RestartDropInPath(directory, name);
    // The drop-in goes first and its errors are ignored, so it is removed even when there is no
    // unit and the result is false.
    fs::remove(dropIn, ec);
    fs::remove(dropIn.parent_path(), ec);  // only when empty: other drop-ins stay
    fs::path unit = UnitFilePath(directory, name);
    if (!fs::exists(unit, ec)) return false;
    // A unit that vanishes between the two calls also throws, as remove then returns false.
    if (!fs::remove(unit, ec) || ec) throw EServiceError("Nao foi possivel remover " + unit.string());
    return true;
}

}  // namespace plat
