#pragma once
// Where the station's folders live on Linux. The original paths are Windows
// literals under "C:\Moskari\"; they all go through MapPath so that the root
// can be moved (MOSKARI_ROOT, default /opt/moskari) and letter case does not
// split one folder into two.
#include <string>

namespace plat {

// Root that stands for "C:\Moskari": $MOSKARI_ROOT, else /opt/moskari.
std::string MoskariRoot();

// Maps a Windows path literal to a Linux path: the "C:\Moskari" part (any
// letter case) becomes the root, '\' becomes '/', and every component that
// already exists under another letter case resolves to the existing entry
// (so "Pdv.ini" finds "PDV.ini"). Other paths only get their separators turned.
std::string MapPath(const std::string& windowsPath);

// Absolute path of the running executable, read once from /proc/self/exe
// (a trailing " (deleted)" removed) and kept: after a self-update renames the
// file, the process still logs and reads settings under its own name.
const std::string& ExecutablePath();
// Folder of the executable, without a trailing slash.
std::string ExecutableFolder();
// File name of the executable, without folder.
std::string ExecutableFileName();

// Joins a folder and a name with exactly one '/'.
std::string JoinPath(const std::string& folder, const std::string& name);

// Creates a folder with its missing parents; false when it cannot.
bool ForceDirectories(const std::string& folder);

}  // namespace plat
