#pragma once
// The service mode: "/INSTALL" and "/UNINSTALL" register or remove the
// systemd unit; otherwise the process runs as the service under systemd.
// Returns the process exit code.
int ExecutarModoServico();
