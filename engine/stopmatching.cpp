#include "engine/stopmatching.h"

#include <algorithm>
#include <optional>
#include <QHash>
#include <utility>

namespace {

// How alike two stops' texts are, 0 to 1: the length of their longest
// common run of characters, not necessarily adjacent, over the longer text.
double likeness(const StopText &a, const StopText &b)
{
    if (a.kind != b.kind)
        return 0;
    const QString x = a.speaker + QLatin1Char('\n') + a.lines.join(QLatin1Char('\n'));
    const QString y = b.speaker + QLatin1Char('\n') + b.lines.join(QLatin1Char('\n'));
    std::vector<int> row(size_t(y.size()) + 1, 0);
    for (qsizetype i = 0; i < x.size(); ++i) {
        int diagonal = 0;
        for (qsizetype j = 0; j < y.size(); ++j) {
            const int above = row[size_t(j) + 1];
            row[size_t(j) + 1] = x[i] == y[j] ? diagonal + 1 : std::max(above, row[size_t(j)]);
            diagonal = above;
        }
    }
    return double(row.back()) / double(std::max(x.size(), y.size()));
}

// Pairs, in order, the old and new stops of one gap between matches that
// are at least half alike, the pairing that is most alike in all. A gap
// too large for that (a chapter rewritten) is paired in plain order.
std::vector<std::pair<size_t, size_t>> pairAlike(const std::vector<StopText> &before,
    const std::vector<size_t> &removed, const std::vector<StopText> &after, const std::vector<size_t> &added)
{
    constexpr size_t kLargestGap = 4096;
    constexpr double kAlike = 0.5;
    const size_t a = removed.size();
    const size_t b = added.size();
    std::vector<std::pair<size_t, size_t>> pairs;
    if (a * b > kLargestGap) {
        for (size_t k = 0; k < std::min(a, b); ++k)
            pairs.emplace_back(removed[k], added[k]);
        return pairs;
    }
    std::vector<double> alike(a * b);
    for (size_t i = 0; i < a; ++i)
        for (size_t j = 0; j < b; ++j)
            alike[i * b + j] = likeness(before[removed[i]], after[added[j]]);
    // best[i][j]: the most likeness the stops from i and j on can pair up.
    std::vector<double> best((a + 1) * (b + 1), 0);
    const auto at = [&best, b](size_t i, size_t j) -> double & { return best[i * (b + 1) + j]; };
    for (size_t i = a; i-- > 0;)
        for (size_t j = b; j-- > 0;) {
            const double paired = alike[i * b + j] >= kAlike ? alike[i * b + j] + at(i + 1, j + 1) : 0;
            at(i, j) = std::max({ paired, at(i + 1, j), at(i, j + 1) });
        }
    size_t i = 0;
    size_t j = 0;
    while (i < a && j < b) {
        if (alike[i * b + j] >= kAlike && at(i, j) == alike[i * b + j] + at(i + 1, j + 1)) {
            pairs.emplace_back(removed[i++], added[j++]);
        } else if (at(i, j) == at(i + 1, j)) {
            ++i;
        } else {
            ++j;
        }
    }
    return pairs;
}

// The positions of a longest common subsequence of a and b, in order, by
// Myers' difference algorithm: its time grows with the lengths times the
// number of differences D, its memory with D squared, so that an edit in
// one place of a chapter of many thousand stops costs little. Nothing
// when the two differ in more than kMostDifferences places.
std::optional<std::vector<std::pair<size_t, size_t>>> commonSubsequence(
    const std::vector<int> &a, const std::vector<int> &b)
{
    constexpr long kMostDifferences = 2000;
    const long n = long(a.size());
    const long m = long(b.size());
    const long most = std::min(n + m, kMostDifferences);
    // v[offset + k]: the furthest x reached on diagonal k = x - y.
    const long offset = most + 1;
    std::vector<long> v(size_t(2 * most + 3), 0);
    // trace[d]: v on the diagonals -d to d after d differences.
    std::vector<std::vector<long>> trace;
    long found = -1;
    for (long d = 0; d <= most && found < 0; ++d) {
        for (long k = -d; k <= d; k += 2) {
            long x = (k == -d || (k != d && v[size_t(offset + k - 1)] < v[size_t(offset + k + 1)]))
                ? v[size_t(offset + k + 1)]
                : v[size_t(offset + k - 1)] + 1;
            long y = x - k;
            while (x < n && y < m && a[size_t(x)] == b[size_t(y)]) {
                ++x;
                ++y;
            }
            v[size_t(offset + k)] = x;
            if (x >= n && y >= m)
                found = d;
        }
        trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
    }
    if (found < 0)
        return std::nullopt;
    std::vector<std::pair<size_t, size_t>> matches;
    long x = n;
    long y = m;
    for (long d = found; d > 0; --d) {
        const std::vector<long> &before = trace[size_t(d - 1)];
        const auto at = [&before, d](long k) { return before[size_t(k + d - 1)]; };
        const long k = x - y;
        const long previousK = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? k + 1 : k - 1;
        const long previousX = at(previousK);
        const long previousY = previousX - previousK;
        while (x > previousX && y > previousY)
            matches.emplace_back(size_t(--x), size_t(--y));
        x = previousX;
        y = previousY;
    }
    while (x > 0 && y > 0)
        matches.emplace_back(size_t(--x), size_t(--y));
    std::reverse(matches.begin(), matches.end());
    return matches;
}

} // namespace

QString StopText::identity() const
{
    return QString::number(chapter) + QLatin1Char('\x1f') + kind + QLatin1Char('\x1f') + speaker + QLatin1Char('\x1f')
        + lines.join(QLatin1Char('\x1e'));
}

std::vector<StopPair> pairStops(const std::vector<StopText> &before, const std::vector<StopText> &after)
{
    // The stops alike at both ends are the same stops, whatever lies
    // between: after an edit in one place of a long chapter, nearly all.
    const size_t n = before.size();
    const size_t m = after.size();
    size_t head = 0;
    while (head < n && head < m && before[head] == after[head])
        ++head;
    size_t tail = 0;
    while (tail < n - head && tail < m - head && before[n - 1 - tail] == after[m - 1 - tail])
        ++tail;
    // Between them, each stop's identity as a number, the same number for
    // the same text, so that the matching compares numbers.
    QHash<QString, int> numbers;
    const auto numbered = [&numbers](const std::vector<StopText> &stops, size_t from, size_t to) {
        std::vector<int> ids;
        ids.reserve(to - from);
        for (size_t k = from; k < to; ++k) {
            const QString identity = stops[k].identity();
            auto known = numbers.constFind(identity);
            if (known == numbers.constEnd())
                known = numbers.insert(identity, int(numbers.size()));
            ids.push_back(known.value());
        }
        return ids;
    };
    std::vector<std::pair<size_t, size_t>> common;
    for (size_t k = 0; k < head; ++k)
        common.emplace_back(k, k);
    // When the two differ nearly everywhere there is no matching: the stops
    // between are one gap, paired by likeness in order as any gap is.
    const auto between = commonSubsequence(numbered(before, head, n - tail), numbered(after, head, m - tail));
    for (const auto &[oldIndex, newIndex] : between.value_or(std::vector<std::pair<size_t, size_t>> {}))
        common.emplace_back(head + oldIndex, head + newIndex);
    for (size_t k = 0; k < tail; ++k)
        common.emplace_back(n - tail + k, m - tail + k);

    std::vector<StopPair> result;
    result.reserve(std::max(before.size(), after.size()));
    std::vector<size_t> removed;
    std::vector<size_t> added;
    // The stops left between two matches: those most alike, in order, are
    // the same stops with their text changed; the rest came or went.
    const auto flush = [&] {
        if (removed.empty() && added.empty())
            return;
        size_t r = 0;
        size_t a = 0;
        for (const auto &[oldIndex, newIndex] : pairAlike(before, removed, after, added)) {
            for (; removed[r] != oldIndex; ++r)
                result.push_back({ StopPair::Kind::Removed, removed[r], 0 });
            for (; added[a] != newIndex; ++a)
                result.push_back({ StopPair::Kind::Added, 0, added[a] });
            result.push_back({ StopPair::Kind::Changed, oldIndex, newIndex });
            ++r;
            ++a;
        }
        for (; r < removed.size(); ++r)
            result.push_back({ StopPair::Kind::Removed, removed[r], 0 });
        for (; a < added.size(); ++a)
            result.push_back({ StopPair::Kind::Added, 0, added[a] });
        removed.clear();
        added.clear();
    };
    size_t i = 0;
    size_t j = 0;
    for (const auto &[oldIndex, newIndex] : common) {
        for (; i < oldIndex; ++i)
            removed.push_back(i);
        for (; j < newIndex; ++j)
            added.push_back(j);
        flush();
        result.push_back({ StopPair::Kind::Same, i++, j++ });
    }
    for (; i < before.size(); ++i)
        removed.push_back(i);
    for (; j < after.size(); ++j)
        added.push_back(j);
    flush();
    return result;
}
