/*
 * Draws the position marker in screen pixels, from back to front: accuracy circle, heading cone,
 * then the dot. Only the accuracy circle scales with the zoom; cone and dot keep their size.
 */
#include "app/controllers/GpsMarker.h"

#include "platform/canvas/CanvasGeometry.h"
#include "platform/canvas/CanvasPathBuilder.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

namespace Kelvane {

namespace {

constexpr double MaxAccuracyMetres = 500;
constexpr float MinAccuracyRadius = 3;
constexpr float MaxAccuracyRadius = 500;
constexpr float DotBorderRadius = 8;
constexpr float DotRadius = 6;
constexpr double ConeLength = 32;
// Longer than the sides (36.8 against 32), so the cone's far edge comes to a point in the middle.
constexpr double ConeTipLength = 32 * 1.15;
constexpr double ConeHalfAngle = 28 * std::numbers::pi / 180;
constexpr std::uint8_t ConeAlpha = 120;

} // namespace

void GpsMarker::Draw(Platform::CanvasDrawingSession& ds, Platform::ICanvasResourceCreator& creator,
                     const Rendering::MapViewport& viewport, const Rendering::MapTheme& theme) const
{
    const Rendering::ScreenPoint point = viewport.LatLonToScreen(Lat, Lon);
    const float x = point.X;
    const float y = point.Y;

    if (Accuracy > 0 && Accuracy < MaxAccuracyMetres) {
        // Ground metres per pixel halve with each zoom level and shrink with the cosine of the
        // latitude. At zoom 16 on the equator this is about 2.39, so an accuracy of 24 metres
        // gives a radius of about 10 pixels. The latitude is that of the view's centre, not the
        // marker's.
        const double metresPerPixel =
            156543.03392 / std::pow(2.0, viewport.Zoom) * std::cos(viewport.CenterLat * std::numbers::pi / 180);
        const auto radius = static_cast<float>(Accuracy / metresPerPixel);
        if (radius > MinAccuracyRadius && radius < MaxAccuracyRadius) {
            ds.FillCircle(x, y, radius, theme.GpsAccuracyFill);
            ds.DrawCircle(x, y, radius, theme.GpsAccuracyStroke, 1);
        }
    }

    if (!std::isnan(Heading)) {
        const double h = Heading * std::numbers::pi / 180;
        // Turns a compass angle into a screen offset; y grows downwards, hence the minus. For
        // length 32, angle 0 gives (0, -32) and 90 degrees gives (32, 0).
        const auto offset = [](double length, double angle) {
            return std::pair{static_cast<float>(length * std::sin(angle)),
                             static_cast<float>(-length * std::cos(angle))};
        };
        const auto [leftX, leftY] = offset(ConeLength, h - ConeHalfAngle);
        const auto [tipX, tipY] = offset(ConeTipLength, h);
        const auto [rightX, rightY] = offset(ConeLength, h + ConeHalfAngle);
        Platform::CanvasPathBuilder builder(creator);
        builder.BeginFigure(x, y);
        builder.AddLine(x + leftX, y + leftY);
        builder.AddLine(x + tipX, y + tipY);
        builder.AddLine(x + rightX, y + rightY);
        builder.EndFigure(Platform::CanvasFigureLoop::Closed);
        const Platform::CanvasGeometry cone = Platform::CanvasGeometry::CreatePath(builder);
        Platform::Color color = theme.GpsDotColor;
        color.A = ConeAlpha;
        ds.FillGeometry(cone, color);
    }

    // The border is a larger disc under the dot, so the order matters: radius 8 below radius 6
    // leaves a ring 2 pixels wide.
    ds.FillCircle(x, y, DotBorderRadius, theme.GpsDotBorder);
    ds.FillCircle(x, y, DotRadius, theme.GpsDotColor);
}

} // namespace Kelvane
