// Temporaries to remove should the program be ended by SIGTERM or SIGHUP. A file being written
// beside its target (or the old target kept aside) is registered while it exists; the handler
// removes or puts back what is registered and then ends the program by the same signal.
#pragma once

#include <string>

namespace host {

// Registers `path` to be removed on termination or, when `restoreTo` is given, renamed back
// to it. Returns a ticket for forgetTemporary, or -1 when the registry is full or the path
// too long (the file is then only not cleaned up on a signal).
int registerTemporary(const std::string& path, const std::string& restoreTo = "");
// Forgets a registration (harmless on -1 and twice).
void forgetTemporary(int ticket);
// Installs the SIGTERM and SIGHUP handlers (once; later calls do nothing).
void installTerminationCleanup();
// Ignores SIGXFSZ, so that a write past the file-size limit (RLIMIT_FSIZE) fails with EFBIG
// and is reported, the target kept and the temporary removed, as on a full disk, instead of
// ending the program with the temporary left behind. Called first thing by each program
// that writes files.
void ignoreFileSizeSignal();

}  // namespace host
