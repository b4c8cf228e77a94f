#pragma once

#include <vector>

namespace Kelvane::Platform::Detail {

class DisplayList;

// Splits a flush's rows into bands of about equal work, estimated from what
// the display list draws on each row: map detail crowds into a few rows, and
// a band costs its share of every stroke that crosses its edges, so a few
// bands of equal work beat many thin even ones. The split depends on the
// calls alone, so a frame drawn again is split, and drawn, the same way.
class BandBalance {
public:
    struct Band {
        int Top = 0;
        int Bottom = 0;
    };

    static constexpr int RowsPerCell = 16;

    // The bands for the list on a target of this height in device pixels
    // (scale device pixels to a unit), heaviest first. The result is kept
    // until the next call.
    const std::vector<Band>& Split(const DisplayList& list, int pixelHeight, double scale, int bands);

private:
    // Adds `cost` spread evenly over the device rows [top, bottom).
    void Spread(double top, double bottom, double cost) noexcept;

    std::vector<double> _change; // per cell: cost per row starting there, as a difference
    std::vector<double> _cumulative;
    std::vector<Band> _bands;
    int _height = 0;
};

} // namespace Kelvane::Platform::Detail
