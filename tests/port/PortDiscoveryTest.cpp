#include "port/PortDiscovery.h"
