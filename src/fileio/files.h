// The file layer: files in the current directory with the semantics the program was written for.
// Names match as on DOS (dos_names.h), text files keep the one-character protocol and the Ctrl-Z end
// (text_file.h), every operation gives a status code (file_status.h), and tests can make any of them
// fail (file_faults.h).
#pragma once

#include "fileio/dos_names.h"
#include "fileio/file_faults.h"
#include "fileio/file_status.h"
#include "fileio/text_file.h"
