#include "platform/ui/detail/WrapPanel.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <climits>

namespace Kelvane::Platform::Detail {

namespace {

struct PanelObject {
    GtkWidget Parent;
    int RowSpacing;
};

struct PanelClass {
    GtkWidgetClass Parent;
};

struct LayoutObject {
    GtkLayoutManager Parent;
};

struct LayoutClass {
    GtkLayoutManagerClass Parent;
};

enum PanelProperty { PanelRowSpacing = 1 };

gpointer panel_parent_class = nullptr;

GType WrapLayoutType();

int NaturalWidth(GtkWidget* child)
{
    int natural = 0;
    gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &natural, nullptr, nullptr);
    return natural;
}

int NaturalHeight(GtkWidget* child, int width)
{
    int natural = 0;
    gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, width, nullptr, &natural, nullptr, nullptr);
    return natural;
}

GtkWidget* NextLaidOut(GtkWidget* child)
{
    while (child && !gtk_widget_should_layout(child)) child = gtk_widget_get_next_sibling(child);
    return child;
}

// Breaks the children into rows no wider than width (a row holds at least
// one child) and gives the height they take; allocates them when asked, each
// row centred.
int Arrange(GtkWidget* panel, int width, bool allocate)
{
    const int spacing = reinterpret_cast<PanelObject*>(panel)->RowSpacing;
    int y = 0;
    bool firstRow = true;
    for (GtkWidget* rowStart = NextLaidOut(gtk_widget_get_first_child(panel)); rowStart;) {
        int rowWidth = 0;
        int rowHeight = 0;
        GtkWidget* rowEnd = rowStart;
        while (rowEnd) {
            const int childWidth = NaturalWidth(rowEnd);
            if (rowEnd != rowStart && rowWidth + childWidth > width) break;
            rowWidth += childWidth;
            rowHeight = std::max(rowHeight, NaturalHeight(rowEnd, childWidth));
            rowEnd = NextLaidOut(gtk_widget_get_next_sibling(rowEnd));
        }
        if (!firstRow) y += spacing;
        firstRow = false;
        if (allocate) {
            int x = std::max(0, (width - rowWidth) / 2);
            for (GtkWidget* child = rowStart; child != rowEnd; child = NextLaidOut(gtk_widget_get_next_sibling(child))) {
                const int childWidth = NaturalWidth(child);
                const GtkAllocation area{x, y, childWidth, rowHeight};
                gtk_widget_size_allocate(child, &area, -1);
                x += childWidth;
            }
        }
        y += rowHeight;
        rowStart = rowEnd;
    }
    return y;
}

GtkSizeRequestMode LayoutRequestMode(GtkLayoutManager*, GtkWidget*) { return GTK_SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void LayoutMeasure(GtkLayoutManager*, GtkWidget* panel, GtkOrientation orientation, int forSize, int* minimum,
                   int* natural, int* minimumBaseline, int* naturalBaseline)
{
    *minimumBaseline = -1;
    *naturalBaseline = -1;
    if (orientation == GTK_ORIENTATION_HORIZONTAL) {
        // At least the widest child; at best all of them in one row.
        int widest = 0;
        int total = 0;
        for (GtkWidget* child = NextLaidOut(gtk_widget_get_first_child(panel)); child;
             child = NextLaidOut(gtk_widget_get_next_sibling(child))) {
            const int width = NaturalWidth(child);
            widest = std::max(widest, width);
            total += width;
        }
        *minimum = widest;
        *natural = total;
        return;
    }
    const int height = Arrange(panel, forSize < 0 ? INT_MAX : forSize, false);
    *minimum = height;
    *natural = height;
}

void LayoutAllocate(GtkLayoutManager*, GtkWidget* panel, int width, int, int) { Arrange(panel, width, true); }

void LayoutClassInit(gpointer klass, gpointer)
{
    GtkLayoutManagerClass* layout = GTK_LAYOUT_MANAGER_CLASS(klass);
    layout->get_request_mode = LayoutRequestMode;
    layout->measure = LayoutMeasure;
    layout->allocate = LayoutAllocate;
}

void PanelSetProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec)
{
    if (id != PanelRowSpacing) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        return;
    }
    reinterpret_cast<PanelObject*>(object)->RowSpacing = g_value_get_int(value);
    gtk_widget_queue_resize(GTK_WIDGET(object));
}

void PanelGetProperty(GObject* object, guint id, GValue* value, GParamSpec* spec)
{
    if (id != PanelRowSpacing) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        return;
    }
    g_value_set_int(value, reinterpret_cast<PanelObject*>(object)->RowSpacing);
}

void PanelDispose(GObject* object)
{
    while (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(object))) gtk_widget_unparent(child);
    G_OBJECT_CLASS(panel_parent_class)->dispose(object);
}

void PanelClassInit(gpointer klass, gpointer)
{
    panel_parent_class = g_type_class_peek_parent(klass);
    GObjectClass* object = G_OBJECT_CLASS(klass);
    object->set_property = PanelSetProperty;
    object->get_property = PanelGetProperty;
    object->dispose = PanelDispose;
    const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    g_object_class_install_property(object, PanelRowSpacing,
                                    g_param_spec_int("row-spacing", nullptr, nullptr, 0, G_MAXINT, 0, flags));
    GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
    gtk_widget_class_set_layout_manager_type(widget, WrapLayoutType());
    gtk_widget_class_set_css_name(widget, "wrappanel");
}

GType RegisterType(GType parent, const char* name, guint classSize, GClassInitFunc classInit, guint instanceSize)
{
    const GTypeInfo info = {static_cast<guint16>(classSize), nullptr, nullptr, classInit, nullptr, nullptr,
                            static_cast<guint16>(instanceSize), 0, nullptr, nullptr};
    return g_type_register_static(parent, name, &info, GTypeFlags(0));
}

GType WrapLayoutType()
{
    static const GType type = RegisterType(GTK_TYPE_LAYOUT_MANAGER, "KelvaneWrapLayout", sizeof(LayoutClass),
                                           LayoutClassInit, sizeof(LayoutObject));
    return type;
}

} // namespace

GType WrapPanelType()
{
    static const GType type =
        RegisterType(GTK_TYPE_WIDGET, "KelvaneWrapPanel", sizeof(PanelClass), PanelClassInit, sizeof(PanelObject));
    return type;
}

} // namespace Kelvane::Platform::Detail
