#pragma once

#include <QByteArray>

#include <optional>

namespace fry {

// The cores this process may use: the smaller of its CPU affinity and any CPU quota of its
// control group (a container limited to 2 CPUs on a 16-core machine gets 2). At least 1.
[[nodiscard]] int UsableCores();

// The whole CPUs a quota allows, from the text of a cgroup v2 "cpu.max" file ("max 100000" or
// "200000 100000") or of cgroup v1's quota and period: rounded up, none for no quota or text
// that is not a quota.
[[nodiscard]] std::optional<int> CoresOfQuota(const QByteArray &cpuMax);
[[nodiscard]] std::optional<int> CoresOfQuota(long long quotaMicroseconds, long long periodMicroseconds);

} // namespace fry
