// Points the connection library at this process's configuration file before main() starts any thread.
#include "SQLClient/FreeTDSEnvironment.h"

namespace {
const bool toolsFreeTDSConfigured = (orvek::FreeTDSEnvironment::setUp(), true);
}
