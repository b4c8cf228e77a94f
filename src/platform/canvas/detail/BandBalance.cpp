#include "platform/canvas/detail/BandBalance.h"

#include <algorithm>
#include <cmath>

namespace Kelvane::Platform::Detail {

namespace {

// Weight of the newest flush in the history: frames change little from one to
// the next, but one preempted band should not skew the next split for long.
constexpr double Newest = 0.5;

} // namespace

const std::vector<BandBalance::Band>& BandBalance::Split(int pixelHeight, int bands)
{
    const int cells = std::max((pixelHeight + RowsPerCell - 1) / RowsPerCell, 1);
    bands = std::clamp(bands, 1, cells);
    if (pixelHeight != _height) {
        _height = pixelHeight;
        _cellCost.assign(static_cast<std::size_t>(cells), 0.0);
    }
    _cumulative.resize(static_cast<std::size_t>(cells) + 1);
    _cumulative[0] = 0;
    for (int c = 0; c < cells; ++c) {
        _cumulative[static_cast<std::size_t>(c) + 1] =
            _cumulative[static_cast<std::size_t>(c)] + _cellCost[static_cast<std::size_t>(c)];
    }
    const double total = _cumulative.back();
    _bands.clear();
    int top = 0;
    for (int b = 0; b < bands; ++b) {
        int end = cells;
        if (b + 1 < bands) {
            if (total > 0) {
                // The first cell edge at or past this band's share of the work,
                // leaving each later band one cell at least.
                const double share = total * (b + 1) / bands;
                const auto at = std::lower_bound(_cumulative.begin() + top + 1, _cumulative.end(), share);
                end = static_cast<int>(at - _cumulative.begin());
            } else {
                end = static_cast<int>(static_cast<long long>(cells) * (b + 1) / bands);
            }
            end = std::clamp(end, top + 1, cells - (bands - b - 1));
        }
        _bands.push_back({top * RowsPerCell, std::min(end * RowsPerCell, pixelHeight)});
        top = end;
    }
    if (total > 0) {
        std::stable_sort(_bands.begin(), _bands.end(), [&](const Band& a, const Band& b) {
            const auto cost = [&](const Band& band) {
                return _cumulative[static_cast<std::size_t>((band.Bottom + RowsPerCell - 1) / RowsPerCell)] -
                       _cumulative[static_cast<std::size_t>(band.Top / RowsPerCell)];
            };
            return cost(a) > cost(b);
        });
    }
    _elapsed.assign(_bands.size(), -1);
    return _bands;
}

void BandBalance::Record(int index, std::int64_t elapsed) noexcept
{
    if (index >= 0 && static_cast<std::size_t>(index) < _elapsed.size()) _elapsed[static_cast<std::size_t>(index)] = elapsed;
}

void BandBalance::Learn() noexcept
{
    bool complete = !_elapsed.empty();
    for (const std::int64_t e : _elapsed) complete = complete && e >= 0;
    if (!complete) return;
    const bool first = std::all_of(_cellCost.begin(), _cellCost.end(), [](double c) { return c == 0; });
    for (std::size_t b = 0; b < _bands.size(); ++b) {
        const int firstCell = _bands[b].Top / RowsPerCell;
        const int endCell = (_bands[b].Bottom + RowsPerCell - 1) / RowsPerCell;
        // Spread evenly over the band's cells; a band never costs nothing.
        const double perCell = (static_cast<double>(_elapsed[b]) + 1.0) / std::max(endCell - firstCell, 1);
        for (int c = firstCell; c < endCell; ++c) {
            double& cost = _cellCost[static_cast<std::size_t>(c)];
            cost = first ? perCell : cost + Newest * (perCell - cost);
        }
    }
    _elapsed.clear();
}

} // namespace Kelvane::Platform::Detail
