#include "engine/stopmatching.h"

#include <algorithm>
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

} // namespace

QString StopText::identity() const
{
    return QString::number(chapter) + QLatin1Char('\x1f') + kind + QLatin1Char('\x1f') + speaker + QLatin1Char('\x1f')
        + lines.join(QLatin1Char('\x1e'));
}

std::vector<StopPair> pairStops(const std::vector<StopText> &before, const std::vector<StopText> &after)
{
    // The table of common subsequence lengths from each pair of positions to
    // the ends; a story of a few thousand stops keeps it to a few megabytes.
    const size_t n = before.size();
    const size_t m = after.size();
    // Each stop's identity once, not once for every cell of the table.
    std::vector<QString> oldIds;
    std::vector<QString> newIds;
    for (const StopText &stop : before)
        oldIds.push_back(stop.identity());
    for (const StopText &stop : after)
        newIds.push_back(stop.identity());
    std::vector<int> table((n + 1) * (m + 1), 0);
    const auto at = [&table, m](size_t i, size_t j) -> int & { return table[i * (m + 1) + j]; };
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            at(i, j) = oldIds[i] == newIds[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));

    std::vector<StopPair> result;
    std::vector<size_t> removed;
    std::vector<size_t> added;
    // The stops left between two matches: those most alike, in order, are
    // the same stops with their text changed; the rest came or went.
    const auto flush = [&] {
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
    while (i < n || j < m) {
        if (i < n && j < m && oldIds[i] == newIds[j]) {
            flush();
            result.push_back({ StopPair::Kind::Same, i++, j++ });
        } else if (j == m || (i < n && at(i + 1, j) >= at(i, j + 1))) {
            removed.push_back(i++);
        } else {
            added.push_back(j++);
        }
    }
    flush();
    return result;
}
