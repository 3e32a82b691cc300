// The seam through which tests make file operations fail: each operation counts its call against the
// faults a test has injected before it touches the host.
#pragma once

#include <cstdint>

#include "fileio/file_status.h"

namespace quorvix {

// Fault injection for tests: the nth next call (1 = the very next) of the operation fails with the
// status without touching the host: a failed read delivers 26 and stays where it was, a failed close
// leaves the file open, a failed find next does not step on. Cleared by ClearFileFaults.
void InjectFileFault(FileOp op, int nth, uint16_t status);
void ClearFileFaults();

// True while a test has a fault waiting.
extern bool FileFaultsWaiting;
// Counts one call of the operation against the injected faults; the status of the one that falls due.
uint16_t InjectedFault(FileOp op);

}  // namespace quorvix
