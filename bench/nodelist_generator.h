// Realistic nodelists of any size: comment header, zones with their regions, hosts, hubs and nodes,
// private, held and down systems, flag lists of every era with user flags as many and as spread as a
// real list has them, CR LF line ends and a closing Ctrl-Z.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorvix::bench {

struct GeneratedNodelist {
    std::string text;
    std::size_t entries = 0;  // Zone, Host, Hub and node lines: the ones the reader keeps
    std::size_t lines = 0;
};

// The same seed and entry count give the same list.
GeneratedNodelist GenerateNodelist(std::size_t entries, uint32_t seed = 1);

// A real list's lines that are no comment, over and over after its comments, to at least `lines` of
// them; it ends in Ctrl-Z as the real one may.
std::string RepeatLines(const std::string& list, std::size_t lines);

}  // namespace quorvix::bench
