// Compiled by the layering tests: a feature may include the core and the components.
#include "components/CartStore.h"
#include "core/TempFile.h"

int layerProbePointsDown() { return 0; }
