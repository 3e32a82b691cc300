#include "fileio/file_status.h"

#include "fileio/host_files.h"

namespace quorvix {

uint16_t StatusFromHostError(int error, FileOp op) {
    if (error == 0) return StatusSuccess;
    const bool reading = op == FileOp::Open || op == FileOp::Read || op == FileOp::Find;
    for (const host::ErrorStatus& entry : host::ErrorTable()) {
        if (entry.error == error) return reading ? entry.reading : entry.writing;
    }
    return StatusGeneralFailure;
}

}  // namespace quorvix
