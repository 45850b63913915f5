#pragma once
// The one object explorer model of the process, made on first use over the live environment and
// the remembered servers in the support folder, and kept until the process ends. Every window that
// works with the explorer's servers uses it. Main thread.

namespace orvek {

class ObjectExplorerModel;

namespace ObjectExplorerHub {
ObjectExplorerModel& model();
}

} // namespace orvek
