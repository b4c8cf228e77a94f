// kelvane-bench-picker [--catalogue DIR] [--size WxH] [--frames N] [--threads 1,4,8] [--installed ID,...]
//                      [--png PREFIX]
// Draws the region picker's three kinds of level (the world, the continent
// Europe, the regions of Germany) as the picker does: the level's geometry is
// built once for the canvas size, then each frame fills the background, counts
// the installed leaves of every shape and draws the shapes in their colours.
// Reports the build time and the median frame time per thread count. The
// catalogue and its outlines are read from DIR (index-v1-nogeom.json and
// index-v1.json; default ../shared/data/geofabrik), the countries from the
// packaged 1:50m asset.
#include "BenchReport.h"

#include "basemap/GeoToCanvas.h"
#include "basemap/NaturalEarthIndex.h"
#include "basemap/RegionPicker.h"
#include "basemap/RegionPickerLayer.h"
#include "download/GeofabrikGeoIndex.h"
#include "download/GeofabrikIndex.h"
#include "platform/async/RunUntilComplete.h"
#include "platform/canvas/CanvasRenderTarget.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Kelvane;
using Basemap::RegionPicker;

namespace {

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> items;
    std::istringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

// One level: either countries or catalogue regions, with its box.
struct Level {
    std::string Name;
    bool World = false;
    Basemap::NaturalEarthIndex::CountryList Countries;
    Download::GeofabrikIndex::RegionList Regions;
    Data::MapBounds Box;
};

struct Frame {
    const Level& Shown;
    const Basemap::NaturalEarthIndex& Countries;
    const Download::GeofabrikIndex& Catalog;
    const std::set<std::string, std::less<>>& Installed;
};

void BuildLayer(Basemap::RegionPickerLayer& layer, const Level& level, const Basemap::GeoToCanvas& transform,
                Platform::ICanvasResourceCreator& creator)
{
    layer.Begin(1, transform);
    for (std::size_t i = 0; i < level.Countries.size(); ++i) {
        if (const auto rings = RegionPicker::GetDisplayRings(*level.Countries[i])) {
            layer.AddShape(i, *rings, creator);
        }
    }
    for (std::size_t i = 0; i < level.Regions.size(); ++i) {
        if (level.Regions[i]->Geometry) layer.AddShape(i, *level.Regions[i]->Geometry, creator);
    }
}

void DrawFrame(Platform::CanvasDrawingSession& ds, const Basemap::RegionPickerLayer& layer, const Frame& frame,
               float width, float height, std::vector<Platform::Color>& fills)
{
    ds.FillRectangle(0, 0, width, height, RegionPicker::BackgroundColor);
    const auto isInstalled = [&](std::string_view id) { return frame.Installed.contains(id); };
    fills.clear();
    if (frame.Shown.World) {
        const auto continents = RegionPicker::CountContinents(frame.Countries, frame.Catalog, isInstalled);
        for (const auto& shape : layer.Shapes()) {
            const auto found = continents.find(frame.Shown.Countries[shape.Source]->Continent);
            fills.push_back(RegionPicker::GetDownloadStatusColor(
                found != continents.end() ? found->second : RegionPicker::DownloadState{}));
        }
    } else if (!frame.Shown.Countries.empty()) {
        for (const auto& shape : layer.Shapes()) {
            fills.push_back(RegionPicker::GetCountryColor(*frame.Shown.Countries[shape.Source], frame.Catalog,
                                                          isInstalled));
        }
    } else {
        for (const auto& shape : layer.Shapes()) {
            fills.push_back(RegionPicker::GetDownloadStatusColor(
                RegionPicker::CountLeaves(frame.Catalog, frame.Shown.Regions[shape.Source]->Id, isInstalled)));
        }
    }
    layer.Draw(ds, fills);
}

} // namespace

int main(int argc, char** argv)
{
    int width = 1280, height = 800, frames = 20;
    std::filesystem::path catalogue = "../shared/data/geofabrik";
    std::vector<int> threadCounts{1, 4, 8};
    std::vector<std::string> installed{"liechtenstein"};
    std::string png;
    for (int i = 1; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "kelvane-bench-picker: %s needs a value\n", option.c_str());
            return 2;
        }
        const std::string value = argv[i + 1];
        if (option == "--size" && std::sscanf(value.c_str(), "%dx%d", &width, &height) == 2) continue;
        if (option == "--catalogue") catalogue = value;
        else if (option == "--frames") frames = std::max(1, std::atoi(value.c_str()));
        else if (option == "--installed") installed = SplitList(value);
        else if (option == "--png") png = value;
        else if (option == "--threads") {
            threadCounts.clear();
            for (const std::string& count : SplitList(value)) {
                threadCounts.push_back(std::max(1, std::atoi(count.c_str())));
            }
        } else {
            std::fprintf(stderr, "kelvane-bench-picker: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    try {
        Basemap::NaturalEarthIndex countries;
        Platform::RunUntilComplete(countries.LoadAsync());
        Download::GeofabrikIndex catalog;
        catalog.ParseIndex(ReadFile(catalogue / std::string(Download::GeofabrikIndex::IndexFileName)));
        const std::string outlines = ReadFile(catalogue / std::string(Download::GeofabrikGeoIndex::IndexFileName));
        Download::GeofabrikGeoIndex::ParseGeometry(outlines, catalog);
        const std::set<std::string, std::less<>> installedIds(installed.begin(), installed.end());

        std::vector<Level> levels;
        Level world{"world", true, *countries.GetAllCountries(), {}, RegionPicker::WorldLevel};
        levels.push_back(std::move(world));
        Level europe{"europe", false, *countries.GetCountriesByContinent("Europe"), {}, {}};
        europe.Box = RegionPicker::BoundsFromCountries(europe.Countries);
        levels.push_back(std::move(europe));
        Level germany{"germany", false, {}, {}, {}};
        if (const auto region = catalog.FindRegionByIso("DE")) {
            for (const auto& child : catalog.GetChildren(region->Id)) {
                if (child->Geometry && !child->Geometry->empty()) germany.Regions.push_back(child);
            }
        }
        if (germany.Regions.empty()) throw std::runtime_error("the catalogue has no outlines of Germany's regions");
        germany.Box = RegionPicker::BoundsFromRegions(germany.Regions);
        std::sort(germany.Regions.begin(), germany.Regions.end(),
                  RegionPicker::CompareByAreaDescending<Download::GeofabrikIndex::RegionPtr>);
        levels.push_back(std::move(germany));

        Platform::CanvasRenderTarget target(width, height);
        const auto w = static_cast<float>(width);
        const auto h = static_cast<float>(height);
        std::vector<Platform::Color> fills;
        for (const Level& level : levels) {
            const Basemap::GeoToCanvas transform = Basemap::GeoToCanvas::FromPickerFit(level.Box, w, h);
            Basemap::RegionPickerLayer layer;
            const Bench::Stopwatch build;
            BuildLayer(layer, level, transform, target);
            Bench::Print(level.Name + "_build_ms", build.Seconds() * 1000, 2);
            std::size_t rings = 0, points = 0;
            for (const auto& shape : layer.Shapes()) {
                rings += shape.Rings.size();
                for (const auto& ring : shape.Rings) points += ring.Data().Points.size() / 2;
            }
            Bench::Print(level.Name + "_rings", rings);
            Bench::Print(level.Name + "_points", points);
            const Frame frame{level, countries, catalog, installedIds};
            for (const int threads : threadCounts) {
                std::vector<double> times;
                for (int i = 0; i < frames; ++i) {
                    const Bench::Stopwatch watch;
                    {
                        auto ds = target.CreateDrawingSession();
                        ds.SetThreadCount(threads);
                        DrawFrame(ds, layer, frame, w, h, fills);
                        ds.Flush();
                    }
                    times.push_back(watch.Seconds() * 1000);
                }
                std::sort(times.begin(), times.end());
                Bench::Print(level.Name + "_frame_ms_" + std::to_string(threads) + "t", times[times.size() / 2], 2);
            }
            if (!png.empty()) target.SaveAsPng(png + "-" + level.Name + ".png");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvane-bench-picker: %s\n", e.what());
        return 1;
    }
    return 0;
}
