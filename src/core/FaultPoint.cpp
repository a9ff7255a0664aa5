/*
 * Stops the process at a named point when the environment names it.
 */
#include "core/FaultPoint.h"

#include <QByteArray>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace FaultPoint {

void reached(const char* name)
{
    // Read once on the first call; later changes to the environment are not seen.
    static const QByteArray chosen = qgetenv("HAVREL_FAULT_POINT");
    if (chosen.isEmpty() || std::strcmp(chosen.constData(), name) != 0)
        return;
    std::fprintf(stderr, "havrel: stopped at %s\n", name);
    std::fflush(stderr);
    std::raise(SIGSTOP);
}

}  // namespace FaultPoint
