#pragma once

#include <QtGlobal>

namespace brGeneral {

struct ProcessMemory {
    qint64 workingSetBytes = 0;  // resident memory
    qint64 pagefileBytes = 0;    // private memory the process has committed
};

// This process's memory counters; zeros when they cannot be read.
ProcessMemory QueryProcessMemory();

}  // namespace brGeneral
