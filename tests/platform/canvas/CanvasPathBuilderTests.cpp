#include "platform/canvas/CanvasGeometry.h"

#include "platform/canvas/CanvasRenderTarget.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Kelvane::Platform;

TEST(CanvasPathBuilderTests, MisuseThrowsAndABuilderStartsOverAfterCreatePath)
{
    CanvasRenderTarget target(4, 4);
    CanvasPathBuilder builder(target);
    EXPECT_THROW(builder.AddLine(1, 1), std::logic_error);
    EXPECT_THROW(builder.EndFigure(CanvasFigureLoop::Open), std::logic_error);
    builder.BeginFigure(0, 0);
    EXPECT_THROW(builder.BeginFigure(1, 1), std::logic_error);
    builder.AddLine(2, 3);
    EXPECT_THROW(CanvasGeometry::CreatePath(builder), std::logic_error);
    builder.EndFigure(CanvasFigureLoop::Closed);

    const CanvasGeometry first = CanvasGeometry::CreatePath(builder);
    ASSERT_EQ(first.Data().Figures.size(), 1u);
    EXPECT_TRUE(first.Data().Figures[0].Closed);
    EXPECT_EQ(first.Data().Box.MaxY, 3.0f);

    builder.BeginFigure(5, 5);
    builder.AddLine(6, 6);
    builder.EndFigure(CanvasFigureLoop::Open);
    const CanvasGeometry second = CanvasGeometry::CreatePath(builder);
    EXPECT_EQ(second.Data().Figures.size(), 1u);
    EXPECT_EQ(first.Data().Figures.size(), 1u);
    EXPECT_EQ(CanvasGeometry::CreatePath(builder).Data().Figures.size(), 0u);
}
