// kelvane-bench-canvas [--size WxH] [--frames N] [--threads 1,4,8] [--png FILE]
// Draws a map frame the way the map renderer does (land-use and water fills
// in batches of 500 figures, buildings one by one, road casings and roads with
// round joins, dashed paths, labels with halos, points of interest) and
// reports the median frame time, recording and rendering together, for each
// thread count. The frame is synthetic (a town at about zoom 15); real views
// of a map database are measured by kelvane-bench-render with the renderer itself.
#include "BenchReport.h"

#include "platform/canvas/CanvasDrawingSession.h"
#include "platform/canvas/CanvasRenderTarget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <numbers>
#include <string>
#include <vector>

using namespace Kelvane;
using namespace Kelvane::Platform;

namespace {

struct Way {
    std::vector<float> Xs, Ys;
    int Group = 0;
    bool Closed = false;
};

struct Label {
    std::string Text;
    float X, Y;
    int Kind;
};

// One layer of the frame: its ways grouped by colour (and width), drawn in
// batches of at most 500 figures per geometry.
struct Layer {
    enum Kind { Fill, Stroke, Buildings } Drawing = Fill;
    bool Dashed = false;
    std::vector<Color> Colors;
    std::vector<float> Widths;
    std::vector<Way> Ways;
};

struct Scene {
    std::vector<Layer> Layers;
    bool BuildingOutlines = true;
    std::vector<Label> Places, Pois, BuildingNames;
};

const Color AreaColors[8] = {Color::FromArgb(0xFFC8E6B4), Color::FromArgb(0xFFADD19E), Color::FromArgb(0xFFE0DFDF),
                             Color::FromArgb(0xFFF2EFE9), Color::FromArgb(0xFFD8E8C8), Color::FromArgb(0xFFEBDBE8),
                             Color::FromArgb(0xFFDDECC0), Color::FromArgb(0xFFF5E9C6)};
const Color WaterColor = Color::FromArgb(0xFFAAD3DF);
const Color RoadColors[6] = {Color::FromArgb(0xFFFFFFFF), Color::FromArgb(0xFFFFFFFF), Color::FromArgb(0xFFFFFFB3),
                             Color::FromArgb(0xFFF7FABF), Color::FromArgb(0xFFFCD6A4), Color::FromArgb(0xFFE892A2)};
const Color CasingColors[6] = {Color::FromArgb(0xFFBBBBBB), Color::FromArgb(0xFFBBBBBB), Color::FromArgb(0xFFC6C68A),
                               Color::FromArgb(0xFFBAC09A), Color::FromArgb(0xFFC09A6A), Color::FromArgb(0xFFC24E6B)};
const Color PathColor = Color::FromArgb(0xFFFA8072);

Layer MakeLayer(Layer::Kind kind, std::vector<Color> colors, std::vector<float> widths = {}, bool dashed = false)
{
    Layer layer;
    layer.Drawing = kind;
    layer.Colors = std::move(colors);
    layer.Widths = std::move(widths);
    layer.Dashed = dashed;
    return layer;
}

float ZoomScale(float base, double zoom)
{
    if (zoom >= 16) return base * 2.5f;
    if (zoom >= 14) return base * 1.8f;
    if (zoom >= 12) return base * 1.2f;
    if (zoom >= 10) return base * 0.8f;
    return std::max(base * 0.5f, 1.0f);
}

// Road classes: 0 residential, 1 service, 2 tertiary, 3 secondary, 4 primary, 5 motorway.
const float RoadBase[6] = {1.5f, 1.0f, 2.0f, 2.5f, 3.0f, 4.0f};

class Random {
public:
    explicit Random(std::uint64_t seed) : _state(seed) {}
    double Next() // [0, 1)
    {
        _state = _state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(_state >> 11) * (1.0 / 9007199254740992.0);
    }
    double Range(double lo, double hi) { return lo + (hi - lo) * Next(); }
    int Int(int lo, int hi) { return lo + static_cast<int>((hi - lo + 1) * Next()); }

private:
    std::uint64_t _state;
};

Way Blob(Random& r, double cx, double cy, double radius, int points)
{
    Way way;
    const double phase = r.Range(0, 6.3);
    for (int i = 0; i < points; ++i) {
        const double a = 2 * std::numbers::pi * i / points;
        const double rr = radius * (0.75 + 0.25 * std::sin(3 * a + phase) + r.Range(-0.05, 0.05));
        way.Xs.push_back(static_cast<float>(cx + rr * std::cos(a)));
        way.Ys.push_back(static_cast<float>(cy + rr * std::sin(a)));
    }
    way.Xs.push_back(way.Xs.front());
    way.Ys.push_back(way.Ys.front());
    way.Closed = true;
    return way;
}

Way Walk(Random& r, double x, double y, int points, double step)
{
    Way way;
    double heading = r.Range(0, 2 * std::numbers::pi);
    for (int i = 0; i < points; ++i) {
        way.Xs.push_back(static_cast<float>(x));
        way.Ys.push_back(static_cast<float>(y));
        heading += r.Range(-0.35, 0.35);
        const double s = step * r.Range(0.5, 1.5);
        x += s * std::cos(heading);
        y += s * std::sin(heading);
    }
    return way;
}

// A town at zoom 15 or so: the view grown by half its size on each side, as
// the renderer's cache holds it, denser towards the middle.
Scene MakeSyntheticScene(int width, int height)
{
    Random r(20240501);
    Scene scene;
    const double w = width, h = height;
    auto spot = [&](double& x, double& y) {
        if (r.Next() < 0.5) {
            const double a = r.Range(0, 2 * std::numbers::pi), d = r.Next() * r.Next();
            x = w * 0.5 + std::cos(a) * d * w * 0.7;
            y = h * 0.5 + std::sin(a) * d * h * 0.7;
        } else {
            x = r.Range(-0.5 * w, 1.5 * w);
            y = r.Range(-0.5 * h, 1.5 * h);
        }
    };
    const double zoom = 15;
    double x, y;
    Layer areas = MakeLayer(Layer::Fill, {std::begin(AreaColors), std::end(AreaColors)});
    for (int i = 0; i < 250; ++i) {
        spot(x, y);
        Way way = Blob(r, x, y, r.Range(15, 90), r.Int(10, 80));
        way.Group = r.Int(0, 7);
        areas.Ways.push_back(std::move(way));
    }
    for (int i = 0; i < 3; ++i) { // forests and meadows that cover much of the view
        Way way = Blob(r, r.Range(0, w), r.Range(0, h), r.Range(0.3, 0.6) * w, 1500);
        way.Group = i;
        areas.Ways.push_back(std::move(way));
    }
    Layer waterAreas = MakeLayer(Layer::Fill, {WaterColor});
    Layer waterLines = MakeLayer(Layer::Stroke, {WaterColor, WaterColor, WaterColor},
                                 {ZoomScale(1, zoom), ZoomScale(1.5f, zoom), ZoomScale(3, zoom)});
    for (int i = 0; i < 4; ++i) waterAreas.Ways.push_back(Blob(r, r.Range(-0.2 * w, 1.2 * w), r.Range(0, h), r.Range(30, 150), 200));
    for (Way way : waterAreas.Ways) waterLines.Ways.push_back(std::move(way));
    for (int i = 0; i < 40; ++i) {
        spot(x, y);
        Way way = Walk(r, x, y, r.Int(20, 100), 10);
        way.Group = r.Int(1, 2);
        waterLines.Ways.push_back(std::move(way));
    }
    Layer buildings = MakeLayer(Layer::Buildings, {Color::FromArgb(0xFFD9D0C9), Color::FromArgb(0xFFBFB5AC)});
    for (int i = 0; i < 4000; ++i) {
        spot(x, y);
        buildings.Ways.push_back(Blob(r, x, y, r.Range(3, 12), r.Int(4, 10)));
    }
    std::vector<Way> roads;
    for (int i = 0; i < 1500; ++i) {
        spot(x, y);
        Way way = Walk(r, x, y, r.Int(3, 20), r.Range(8, 16));
        const double c = r.Next();
        way.Group = c < 0.5 ? 0 : c < 0.75 ? 1 : c < 0.88 ? 2 : c < 0.96 ? 3 : c < 0.99 ? 4 : 5;
        roads.push_back(std::move(way));
    }
    Layer casings = MakeLayer(Layer::Stroke, {std::begin(CasingColors), std::end(CasingColors)});
    Layer roadLayer = MakeLayer(Layer::Stroke, {std::begin(RoadColors), std::end(RoadColors)});
    for (float base : RoadBase) {
        const float wdt = ZoomScale(base, zoom);
        casings.Widths.push_back(wdt >= 2 ? wdt + 2 : -1);
        roadLayer.Widths.push_back(wdt);
    }
    casings.Ways = roads;
    roadLayer.Ways = std::move(roads);
    Layer paths = MakeLayer(Layer::Stroke, {PathColor}, {ZoomScale(0.8f, zoom)}, true);
    for (int i = 0; i < 800; ++i) {
        spot(x, y);
        paths.Ways.push_back(Walk(r, x, y, r.Int(3, 25), r.Range(6, 12)));
    }
    for (Layer* layer : {&areas, &waterAreas, &waterLines, &buildings, &casings, &roadLayer, &paths}) {
        scene.Layers.push_back(std::move(*layer));
    }

    static const char* names[] = {"Vaduz", "Schaan", "Triesen", "Balzers", "Eschen", "Mauren", "Ruggell",
                                  "Gamprin", "Schellenberg", "Planken", "Triesenberg", "Malbun", "Steg", "Masescha"};
    for (int i = 0; i < 20; ++i) {
        scene.Places.push_back({names[i % 14], static_cast<float>(r.Range(-60, w + 60)),
                                static_cast<float>(r.Range(-30, h + 30)), r.Int(0, 4)});
    }
    static const char* pois[] = {"Café Amadeus", "Restaurant Löwen", "Apotheke", "Bäckerei", "Post", "Hotel Engel",
                                 "Kunstmuseum", "Rathaus", "Landesbank", "restaurant", "pharmacy", "Kiosk"};
    for (int i = 0; i < 120; ++i) {
        scene.Pois.push_back({pois[i % 12], static_cast<float>(r.Range(-20, w + 20)),
                              static_cast<float>(r.Range(-20, h + 20)), r.Int(0, 5)});
    }
    for (int i = 0; i < 30; ++i) {
        scene.BuildingNames.push_back({names[(i * 7) % 14], static_cast<float>(r.Range(0, w)),
                                       static_cast<float>(r.Range(0, h)), 0});
    }
    return scene;
}


void DrawLayer(CanvasDrawingSession& ds, const Layer& layer, bool outlines, const CanvasStrokeStyle& solid,
               const CanvasStrokeStyle& dashed)
{
    if (layer.Drawing == Layer::Buildings) {
        for (const Way& way : layer.Ways) {
            CanvasPathBuilder builder(ds);
            builder.BeginFigure(way.Xs[0], way.Ys[0]);
            for (std::size_t k = 1; k < way.Xs.size(); ++k) builder.AddLine(way.Xs[k], way.Ys[k]);
            builder.EndFigure(CanvasFigureLoop::Closed);
            CanvasGeometry geometry = CanvasGeometry::CreatePath(builder);
            ds.FillGeometry(geometry, layer.Colors[0]);
            if (outlines) ds.DrawGeometry(geometry, layer.Colors[1], 0.8f);
        }
        return;
    }
    std::vector<const Way*> members;
    for (std::size_t g = 0; g < layer.Colors.size(); ++g) {
        const float width = layer.Widths.empty() ? 0.0f : layer.Widths[g];
        if (layer.Drawing == Layer::Stroke && width < 0) continue;
        members.clear();
        for (const Way& way : layer.Ways) {
            if (way.Group == static_cast<int>(g)) members.push_back(&way);
        }
        for (std::size_t start = 0; start < members.size(); start += 500) {
            CanvasPathBuilder builder(ds);
            for (std::size_t i = start; i < std::min(members.size(), start + 500); ++i) {
                const Way& way = *members[i];
                builder.BeginFigure(way.Xs[0], way.Ys[0]);
                for (std::size_t k = 1; k < way.Xs.size(); ++k) builder.AddLine(way.Xs[k], way.Ys[k]);
                builder.EndFigure(layer.Drawing == Layer::Fill && way.Closed ? CanvasFigureLoop::Closed
                                                                             : CanvasFigureLoop::Open);
            }
            CanvasGeometry geometry = CanvasGeometry::CreatePath(builder);
            if (layer.Drawing == Layer::Fill) ds.FillGeometry(geometry, layer.Colors[g]);
            else ds.DrawGeometry(geometry, layer.Colors[g], width, layer.Dashed ? dashed : solid);
        }
    }
}

void DrawHalo(CanvasDrawingSession& ds, const std::string& text, float x, float y, Color halo, Color color,
              const CanvasTextFormat& format)
{
    ds.DrawText(text, x - 1, y, halo, format);
    ds.DrawText(text, x + 1, y, halo, format);
    ds.DrawText(text, x, y - 1, halo, format);
    ds.DrawText(text, x, y + 1, halo, format);
    ds.DrawText(text, x, y, color, format);
}

void DrawFrame(CanvasDrawingSession& ds, const Scene& scene, const CanvasStrokeStyle& solid,
               const CanvasStrokeStyle& dashed)
{
    ds.Clear(Color::FromArgb(0xFFF2EFE9));
    for (const Layer& layer : scene.Layers) DrawLayer(ds, layer, scene.BuildingOutlines, solid, dashed);

    CanvasTextFormat buildingFormat;
    buildingFormat.FontSize = 9;
    buildingFormat.HorizontalAlignment = CanvasHorizontalAlignment::Center;
    buildingFormat.VerticalAlignment = CanvasVerticalAlignment::Center;
    for (const Label& label : scene.BuildingNames) {
        ds.DrawText(label.Text, label.X, label.Y, Color::FromArgb(0xFF666666), buildingFormat);
    }
    static const float sizes[] = {16, 14, 12, 11, 10};
    for (const Label& place : scene.Places) {
        CanvasTextFormat format;
        format.FontSize = sizes[place.Kind];
        format.FontWeight = place.Kind == 0 ? FontWeights::SemiBold : FontWeights::Normal;
        format.HorizontalAlignment = CanvasHorizontalAlignment::Center;
        format.VerticalAlignment = CanvasVerticalAlignment::Center;
        DrawHalo(ds, place.Text, place.X, place.Y, Color::FromArgb(0xFFFFFFFF), Color::FromArgb(0xFF333333), format);
    }
    CanvasTextFormat poiFormat;
    poiFormat.FontSize = 12;
    poiFormat.HorizontalAlignment = CanvasHorizontalAlignment::Center;
    poiFormat.VerticalAlignment = CanvasVerticalAlignment::Bottom;
    for (const Label& poi : scene.Pois) {
        ds.FillCircle(poi.X, poi.Y, 5, Color::FromArgb(0xFFFFFFFF));
        ds.FillCircle(poi.X, poi.Y, 4, AreaColors[poi.Kind]);
        DrawHalo(ds, poi.Text, poi.X, poi.Y - 6, Color::FromArgb(0xFFFFFFFF), Color::FromArgb(0xFF444444), poiFormat);
    }
}

} // namespace

int main(int argc, char** argv)
{
    int width = 1280, height = 800, frames = 30;
    std::vector<int> threadCounts{1, 4, 8};
    const char* png = nullptr;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--size") == 0 && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) width = 0;
        } else if (std::strcmp(argv[i], "--frames") == 0 && hasValue) {
            frames = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--threads") == 0 && hasValue) {
            threadCounts.clear();
            for (char* p = argv[++i]; *p != '\0';) {
                threadCounts.push_back(static_cast<int>(std::strtol(p, &p, 10)));
                if (*p == ',') ++p;
                else if (*p != '\0') break;
            }
        } else if (std::strcmp(argv[i], "--png") == 0 && hasValue) {
            png = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: kelvane-bench-canvas [--size WxH] [--frames N] [--threads 1,4,8] [--png FILE]\n");
            return 2;
        }
    }
    if (width < 1 || height < 1 || frames < 1 || threadCounts.empty()) {
        std::fprintf(stderr, "kelvane-bench-canvas: bad size, frame count or thread list\n");
        return 2;
    }
    try {
        const Scene scene = MakeSyntheticScene(width, height);
        CanvasStrokeStyle solid;
        solid.StartCap = solid.EndCap = CanvasCapStyle::Round;
        solid.LineJoin = CanvasLineJoin::Round;
        CanvasStrokeStyle dashed = solid;
        dashed.DashStyle = CanvasDashStyle::Dash;
        dashed.CustomDashStyle = {2, 4};

        CanvasRenderTarget target(width, height);
        std::size_t points = 0, ways = 0;
        for (const Layer& layer : scene.Layers) {
            ways += layer.Ways.size();
            for (const Way& way : layer.Ways) points += way.Xs.size();
        }
        Bench::Print("ways", ways);
        Bench::Print("points", points);
        for (int threads : threadCounts) {
            std::vector<double> times;
            std::vector<double> records;
            for (int f = 0; f < frames + 2; ++f) {
                Bench::Stopwatch watch;
                CanvasDrawingSession ds(target);
                ds.SetThreadCount(threads);
                DrawFrame(ds, scene, solid, dashed);
                const double recorded = watch.Seconds();
                ds.Flush();
                if (f >= 2) { // the first frames warm the text cache and the pools
                    times.push_back(watch.Seconds() * 1000.0);
                    records.push_back(recorded * 1000.0);
                }
            }
            std::sort(times.begin(), times.end());
            std::sort(records.begin(), records.end());
            const std::string suffix = "_threads_" + std::to_string(threads);
            Bench::Print("frame_ms" + suffix, times[times.size() / 2], 2);
            Bench::Print("record_ms" + suffix, records[records.size() / 2], 2);
        }
        if (png != nullptr) target.SaveAsPng(png);
        Bench::Print("peak_rss_mb", Bench::PeakRssMegabytes(), 1);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvane-bench-canvas: %s\n", e.what());
        return 1;
    }
    return 0;
}
