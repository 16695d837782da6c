#pragma once
// The "--version" switch: writes version.txt beside the executable.
// Returns the process exit code.
int ExecutarModoVersao();
