// Where the newest nodelist comes from: a plain QUORLIST.ddd, or one packed in an archive
// (QUORLIST.Znn, .Lnn, .7nn), brought up to date by the differences (QUORDIFF.ddd, or packed the same
// way) that are newer than it.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/limited_text.h"
#include "fileio/files.h"
#include "listings/nodelist.h"

namespace quorvix {

// Finds the newest nodelist and opens the file for reading over it: the plain file itself when no
// difference is newer, else the list in memory, unpacked and brought up to date. Every step goes
// through the status protocol; a broken archive or a difference that cannot be applied is reported,
// and Ignore goes on with the list as it stood before it. False when the open of the list failed and
// the user chose Ignore.
bool OpenNewestNodelist(TextFile& file);
// The day that a nodelist's first line names ("-- Day number 002 :"); 0 when it names none.
uint16_t NodelistHeaderDay(std::string_view firstLine);

// Finds the newest nodelist (plain or archived, brought up to date by newer differences: see
// OpenNewestNodelist), opens it, reads it and closes it. An open that failed and was ignored gives an
// empty list.
NodeList LoadNodelist();
// The number of the newest plain nodelist among the names that match "QUORLIST.*" (archived lists,
// QUORLIST.Znn and the like, are weighed by LoadNodelist): the latest by year and then by day, the
// number of the extension. The year is the one the list's first line dates it in
// (";A Friday, January 2, 2026 -- Day number 002 : 12345"), else the year of its last change. A name
// whose extension is no number comes before all others; 0 when no name has a number.
uint16_t FindNewestNodelist();
// The year that a nodelist's first line dates it in; 0 when it names none.
int NodelistHeaderYear(std::string_view firstLine);
// The number that a found name's extension stands for; 0 when it is no number.
uint16_t NodelistNumber(std::string_view fileName);
// "QUORLIST." and the number as three digits with leading zeros.
LimitedText<12> NodelistFileName(uint16_t number);

}  // namespace quorvix
