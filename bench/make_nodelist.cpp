// Writes a generated nodelist to standard output: make_nodelist [entries] [seed] > QUORLIST.001
#include <cstdio>
#include <cstdlib>

#include "nodelist_generator.h"

int main(int argc, char** argv) {
    const std::size_t entries = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
    const auto seed = static_cast<uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1);
    const quorvix::bench::GeneratedNodelist list = quorvix::bench::GenerateNodelist(entries, seed);
    std::fwrite(list.text.data(), 1, list.text.size(), stdout);
    std::fprintf(stderr, "%zu entries, %zu lines, %zu bytes\n", list.entries, list.lines, list.text.size());
    return 0;
}
