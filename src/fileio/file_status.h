// The status codes of the file layer (0 success, the DOS codes 1-18, the file layer's own 100 and up,
// the critical-error codes 150-162) and the mapping of host errors to them (each platform's table is in
// host_files_*.cpp).
#pragma once

#include <cstdint>

namespace quorvix {

// Every status a file operation or a directory search can give, and that the I/O error dialog names.
enum StatusCode : uint16_t {
    StatusSuccess = 0,
    StatusInvalidFunction = 1,
    StatusFileNotFound = 2,
    StatusPathNotFound = 3,
    StatusTooManyOpenFiles = 4,
    StatusAccessDenied = 5,
    StatusInvalidHandle = 6,
    StatusNotEnoughMemory = 8,
    StatusInvalidEnvironment = 10,
    StatusInvalidFormat = 11,
    StatusInvalidAccessCode = 12,
    StatusInvalidDrive = 15,
    StatusCannotRemoveDirectory = 16,
    StatusNotSameDevice = 17,
    StatusNoMoreFiles = 18,
    StatusFileExists = 80,  // a new file that must not replace another found its name taken
    StatusReadPastEnd = 100,
    StatusDiskFull = 101,
    StatusNotAssigned = 102,
    StatusNotOpen = 103,
    StatusNotOpenForInput = 104,
    StatusNotOpenForOutput = 105,
    StatusBadNumericFormat = 106,
    StatusCannotReplace = 107,   // the new file was written but could not take the old one's place
    StatusFileTooLarge = 108,    // more than a reader can hold
    StatusArchiveDamaged = 109,  // an archive that cannot be read, or holds no nodelist
    StatusDiffDoesNotFit = 110,  // a nodelist difference made for another list, or cut short
    StatusDiffWrongCrc = 111,    // a nodelist difference whose result fails its check value
    StatusTooLarge = 112,        // a nodelist, difference or archive bigger than any list can sensibly be
    StatusArchiveLibraryMissing = 113,  // the library that unpacks archives cannot be loaded
    StatusWriteProtected = 150,
    StatusUnknownUnit = 151,
    StatusDriveNotReady = 152,
    StatusUnknownCommand = 153,
    StatusCrcError = 154,
    StatusBadRequestLength = 155,
    StatusSeekError = 156,
    StatusUnknownMediaType = 157,
    StatusSectorNotFound = 158,
    StatusOutOfPaper = 159,
    StatusWriteFault = 160,
    StatusReadFault = 161,
    StatusGeneralFailure = 162,
};

// The status code for a host error (errno; GetLastError() on Windows, whose codes 2-31 are the DOS
// codes themselves), for the kind of operation that failed.
enum class FileOp : uint8_t { Open, Create, Read, Write, Close, Find };
uint16_t StatusFromHostError(int error, FileOp op);

}  // namespace quorvix
