// kelvane-bench-render <database> <lat> <lon> <zoom> [--size WxH] [--theme ID] [--frames N] [--threads N]
//                      [--png FILE] [--world] [--pan DX,DY] [--zoom-steps D]
// Opens a map, refreshes the renderer's cache for the view, draws N frames
// (the world basemap, then the map) into an image and reports the refresh
// time, the median frame time and the part of it spent recording the calls
// before the flush renders them. --world draws the basemap alone; the
// database argument is then ignored.
// The full frame is drawn from scratch, as every frame was before the
// geometry layers were kept as a picture; first_frame is the first frame of
// a cache, which records that picture and rasterises what it shows.
// --pan: then N more frames, each panned by DX, DY pixels with no cache
// refresh, and their median; the last of them is compared with a frame of
// the same view drawn from scratch (with --png written beside FILE as
// FILE-scratch.png). --zoom-steps: then N frames, each zoomed by D
// about (0.3 W, 0.6 H) with no refresh, as a wheel or pinch does before its
// refresh ends, which show the geometry picture scaled; with --png every one
// of them is written (FILE-01.png ...).
#include "BenchReport.h"

#include "data/MapDatabase.h"
#include "platform/async/RunUntilComplete.h"
#include "platform/canvas/CanvasRenderTarget.h"
#include "basemap/WorldBasemapRenderer.h"
#include "rendering/MapRenderer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

using namespace Kelvane;

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: kelvane-bench-render <database> <lat> <lon> <zoom> [--size WxH] [--theme ID] "
                             "[--frames N] [--threads N] [--png FILE] [--world] [--pan DX,DY] [--zoom-steps D]\n");
        return 2;
    }
    int width = 1280, height = 800, frames = 20, threads = 0;
    std::string themeId = "light", png;
    bool worldOnly = false;
    bool pan = false;
    double panX = 0, panY = 0, zoomStep = 0;
    for (int i = 5; i < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--world") {
            worldOnly = true;
            --i;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "kelvane-bench-render: %s needs a value\n", option.c_str());
            return 2;
        }
        const char* value = argv[i + 1];
        if (option == "--size" && std::sscanf(value, "%dx%d", &width, &height) == 2) continue;
        if (option == "--pan" && std::sscanf(value, "%lf,%lf", &panX, &panY) == 2) {
            pan = true;
            continue;
        }
        if (option == "--theme") themeId = value;
        else if (option == "--frames") frames = std::max(1, std::atoi(value));
        else if (option == "--threads") threads = std::max(1, std::atoi(value));
        else if (option == "--png") png = value;
        else if (option == "--zoom-steps") zoomStep = std::atof(value);
        else {
            std::fprintf(stderr, "kelvane-bench-render: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    try {
        Data::MapDatabase database(worldOnly ? std::string(":memory:") : std::string(argv[1]));
        database.Open();
        Rendering::MapViewport viewport;
        viewport.CenterLat = std::atof(argv[2]);
        viewport.CenterLon = std::atof(argv[3]);
        viewport.Zoom = std::atof(argv[4]);
        viewport.Width = width;
        viewport.Height = height;
        const Rendering::MapTheme& theme = Rendering::MapTheme::GetById(themeId);
        const Rendering::MapTheme sameTheme = theme; // a theme change that changes no colour
        Rendering::MapRenderer renderer(database, viewport, &theme);

        Rendering::WorldBasemapRenderer basemap;
        Platform::RunUntilComplete(basemap.EnsureLoadedAsync());

        const Bench::Stopwatch refresh;
        if (!worldOnly) Platform::RunUntilComplete(renderer.EnsureCacheAsync());
        const double refreshMs = refresh.Seconds() * 1000;

        Platform::CanvasRenderTarget target(width, height);
        double recordMs = 0;
        const auto drawFrame = [&] {
            const Bench::Stopwatch watch;
            {
                auto ds = target.CreateDrawingSession();
                if (threads > 0) ds.SetThreadCount(threads);
                ds.Clear(theme.BackgroundColor);
                basemap.Draw(ds, target, viewport, theme);
                if (!worldOnly) renderer.Draw(ds, target);
                recordMs = watch.Seconds() * 1000;
                ds.Flush();
            }
            return watch.Seconds() * 1000;
        };
        const auto median = [](std::vector<double> times) {
            std::sort(times.begin(), times.end());
            return times[times.size() / 2];
        };
        const std::string stem = png.ends_with(".png") ? png.substr(0, png.size() - 4) : png;
        const long long maxLayerPixels = renderer.MaxLayerPixels;
        std::vector<double> times, recordTimes;
        renderer.MaxLayerPixels = 0;
        for (int frame = 0; frame < frames; ++frame) {
            times.push_back(drawFrame());
            recordTimes.push_back(recordMs);
        }
        renderer.MaxLayerPixels = maxLayerPixels;
        const double frameMs = median(times);
        Bench::Print("refresh_ms", refreshMs, 2);
        Bench::Print("frame_ms", frameMs, 2);
        Bench::Print("frame_record_ms", median(recordTimes), 2);
        if (!worldOnly) {
            times.clear();
            for (int frame = 0; frame < frames; ++frame) {
                renderer.Theme = frame % 2 == 0 ? &sameTheme : &theme;
                times.push_back(drawFrame());
            }
            Bench::Print("first_frame_ms", median(times), 2);
            Bench::Print("layer_mb", static_cast<double>(renderer.GeometryLayerBytes()) / (1 << 20), 1);
        }
        if (pan) {
            times.clear();
            for (int frame = 0; frame < frames; ++frame) {
                viewport.Pan(panX, panY);
                times.push_back(drawFrame());
            }
            Bench::Print("pan_frame_ms", median(times), 2);
            Bench::Print("pan_vs_full", median(times) / frameMs, 3);
            const std::vector<Platform::Color> composited = target.GetPixelColors();
            if (!png.empty()) target.SaveAsPng(png);
            renderer.MaxLayerPixels = 0;
            drawFrame();
            renderer.MaxLayerPixels = maxLayerPixels;
            if (!png.empty()) target.SaveAsPng(stem + "-scratch.png");
            const std::vector<Platform::Color> scratch = target.GetPixelColors();
            int worst = 0;
            for (std::size_t i = 0; i < scratch.size(); ++i) {
                const Platform::Color a = composited[i], b = scratch[i];
                worst = std::max({worst, std::abs(a.A - b.A), std::abs(a.R - b.R), std::abs(a.G - b.G),
                                  std::abs(a.B - b.B)});
            }
            Bench::Print("pan_max_channel_diff", worst);
        }
        if (zoomStep != 0) {
            times.clear();
            for (int frame = 0; frame < frames; ++frame) {
                viewport.ZoomAt(width * 0.3, height * 0.6, zoomStep);
                times.push_back(drawFrame());
                if (!png.empty()) {
                    char suffix[16];
                    std::snprintf(suffix, sizeof suffix, "-%02d.png", frame + 1);
                    target.SaveAsPng(stem + suffix);
                }
            }
            Bench::Print("zoom_frame_ms", median(times), 2);
            Bench::Print("zoom_vs_full", median(times) / frameMs, 3);
            Bench::Print("zoom", viewport.Zoom, 2);
        }
        Bench::Print("ways", renderer.Ways ? renderer.Ways->size() : 0);
        Bench::Print("pois", renderer.Pois ? renderer.Pois->size() : 0);
        Bench::Print("places", renderer.Places ? renderer.Places->size() : 0);
        if (!png.empty() && zoomStep == 0 && !pan) target.SaveAsPng(png);
        database.Dispose();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvane-bench-render: %s\n", e.what());
        return 1;
    }
    return 0;
}
