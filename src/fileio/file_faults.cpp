#include "fileio/file_faults.h"

#include <vector>

namespace quorvix {

bool FileFaultsWaiting = false;

namespace {

struct Fault {
    FileOp op;
    int callsLeft;
    uint16_t status;
};

std::vector<Fault> faults;

}  // namespace

uint16_t InjectedFault(FileOp op) {
    uint16_t status = StatusSuccess;
    for (Fault& fault : faults) {
        if (fault.op == op && --fault.callsLeft == 0) status = fault.status;
    }
    std::erase_if(faults, [](const Fault& fault) { return fault.callsLeft <= 0; });
    FileFaultsWaiting = !faults.empty();
    return status;
}

void InjectFileFault(FileOp op, int nth, uint16_t status) {
    if (nth >= 1) faults.push_back(Fault{op, nth, status});
    FileFaultsWaiting = !faults.empty();
}

void ClearFileFaults() {
    faults.clear();
    FileFaultsWaiting = false;
}

}  // namespace quorvix
