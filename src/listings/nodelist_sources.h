// Where the newest nodelist comes from: a plain QUORLIST.ddd, or one packed in an archive
// (QUORLIST.Znn, .Lnn, .7nn), brought up to date by the differences (QUORDIFF.ddd, or packed the same
// way) that are newer than it.
#pragma once

#include <cstdint>
#include <string_view>

#include "fileio/files.h"

namespace quorvix {

// Finds the newest nodelist and opens the file for reading over it: the plain file itself when no
// difference is newer, else the list in memory, unpacked and brought up to date. Every step goes
// through the status protocol; a broken archive or a difference that cannot be applied is reported,
// and Ignore goes on with the list as it stood before it. False when the open of the list failed and
// the user chose Ignore.
bool OpenNewestNodelist(TextFile& file);
// The day that a nodelist's first line names ("-- Day number 002 :"); 0 when it names none.
uint16_t NodelistHeaderDay(std::string_view firstLine);

}  // namespace quorvix
