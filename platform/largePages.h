#pragma once

#include <cstddef>

namespace platform {

// Asks the system to back the whole 2 MiB pages inside [data, data + bytes)
// with large pages, where it offers them: a large array then costs a few
// hundred page faults and address-translation misses fewer per megabyte.
// Only pages wholly inside the range are named, so nothing beyond it is
// ever touched or charged. A hint: does nothing where not offered.
void AdviseLargePages(const void *data, std::size_t bytes);

} // namespace platform
