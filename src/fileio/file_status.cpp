#include "fileio/file_status.h"

#include <cerrno>

namespace quorvix {

namespace {

// One host error, with its status when reading (open, read, find) and when writing (create, write,
// close).
struct ErrnoStatus {
    int error;
    StatusCode reading;
    StatusCode writing;
};

constexpr ErrnoStatus ErrnoTable[] = {
    {ENOENT, StatusFileNotFound, StatusFileNotFound},
    {ENOTDIR, StatusPathNotFound, StatusPathNotFound},
    {ENAMETOOLONG, StatusPathNotFound, StatusPathNotFound},
    {ELOOP, StatusPathNotFound, StatusPathNotFound},
    {EMFILE, StatusTooManyOpenFiles, StatusTooManyOpenFiles},
    {ENFILE, StatusTooManyOpenFiles, StatusTooManyOpenFiles},
    {EACCES, StatusAccessDenied, StatusAccessDenied},
    {EPERM, StatusAccessDenied, StatusAccessDenied},
    {EISDIR, StatusAccessDenied, StatusAccessDenied},
    {EEXIST, StatusAccessDenied, StatusAccessDenied},
    {ETXTBSY, StatusAccessDenied, StatusAccessDenied},
    {EBUSY, StatusAccessDenied, StatusAccessDenied},
    {EBADF, StatusInvalidHandle, StatusInvalidHandle},
    {ENOMEM, StatusNotEnoughMemory, StatusNotEnoughMemory},
    {EINVAL, StatusInvalidAccessCode, StatusInvalidAccessCode},
    {ENOSPC, StatusDiskFull, StatusDiskFull},
    {EDQUOT, StatusDiskFull, StatusDiskFull},
    {EFBIG, StatusDiskFull, StatusDiskFull},
    {EROFS, StatusWriteProtected, StatusWriteProtected},
    {ENXIO, StatusDriveNotReady, StatusDriveNotReady},
    {ENODEV, StatusDriveNotReady, StatusDriveNotReady},
    {ENOMEDIUM, StatusDriveNotReady, StatusDriveNotReady},
    {EIO, StatusReadFault, StatusWriteFault},
};

}  // namespace

uint16_t StatusFromErrno(int error, FileOp op) {
    if (error == 0) return StatusSuccess;
    const bool reading = op == FileOp::Open || op == FileOp::Read || op == FileOp::Find;
    for (const ErrnoStatus& entry : ErrnoTable) {
        if (entry.error == error) return reading ? entry.reading : entry.writing;
    }
    return StatusGeneralFailure;
}

}  // namespace quorvix
