/*
 * Takes the CPU count from the affinity mask, or from the hardware if that call fails, and caps it
 * at the control group's quota. An unreadable file gives empty text, which parses as no number and
 * sets no cap.
 */
#include "util/cpucount.h"

#include <QFile>
#include <QList>

#include <sched.h>

#include <algorithm>
#include <thread>

namespace fry {

namespace {

QByteArray ReadSmallFile(const char *path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(256);
}

std::optional<long long> Integer(const QByteArray &text)
{
    bool ok = false;
    const long long value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

std::optional<int> CoresOfQuota(long long quota, long long period)
{
    // cgroup v1 writes -1 for no limit, which ends here, as does a zero period before it can
    // divide.
    if (quota <= 0 || period <= 0)
        return std::nullopt;
    // Adding period - 1 rounds up: 150000 over 100000 gives 249999 / 100000 = 2.
    return int(std::max(1LL, (quota + period - 1) / period));
}

std::optional<int> CoresOfQuota(const QByteArray &cpuMax)
{
    const QList<QByteArray> words = cpuMax.simplified().split(' ');
    if (words.size() != 2)
        return std::nullopt;
    // The word "max" is not an integer, so an unlimited group yields no quota.
    const std::optional<long long> quota = Integer(words[0]), period = Integer(words[1]);
    if (!quota || !period)
        return std::nullopt;
    return CoresOfQuota(*quota, *period);
}

int UsableCores()
{
    // hardware_concurrency returns 0 when the count is unknown.
    int cores = int(std::max(1U, std::thread::hardware_concurrency()));
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        cores = std::max(1, CPU_COUNT(&set));
    std::optional<int> quota = CoresOfQuota(ReadSmallFile("/sys/fs/cgroup/cpu.max"));
    if (!quota) {
        const std::optional<long long> q = Integer(ReadSmallFile("/sys/fs/cgroup/cpu/cpu.cfs_quota_us"));
        const std::optional<long long> p = Integer(ReadSmallFile("/sys/fs/cgroup/cpu/cpu.cfs_period_us"));
        if (q && p)
            quota = CoresOfQuota(*q, *p);
    }
    return quota ? std::min(cores, *quota) : cores;
}

} // namespace fry
