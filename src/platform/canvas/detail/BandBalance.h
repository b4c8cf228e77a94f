#pragma once

#include <cstdint>
#include <vector>

namespace Kelvane::Platform::Detail {

// Splits a flush's rows into bands of about equal work, learnt from the time
// the bands of earlier flushes of the same height took: map detail crowds
// into a few rows, and a band costs its share of every stroke that crosses
// its edges, so a few even bands beat many thin ones. Without history the
// bands are even. One instance per thread; not shared.
class BandBalance {
public:
    struct Band {
        int Top = 0;
        int Bottom = 0;
    };

    static constexpr int RowsPerCell = 16;

    // The bands for a flush of this height, heaviest first.
    const std::vector<Band>& Split(int pixelHeight, int bands);
    // What band `index` of the last Split took, in any unit of time.
    void Record(int index, std::int64_t elapsed) noexcept;
    // Folds the last flush's times into the history; call once every band has ended.
    void Learn() noexcept;

private:
    int _height = 0;
    std::vector<double> _cellCost; // smoothed cost of each cell of RowsPerCell rows
    std::vector<Band> _bands;
    std::vector<std::int64_t> _elapsed;
    std::vector<double> _cumulative;
};

} // namespace Kelvane::Platform::Detail
