#include "platform/ui/detail/MarkupTypes.h"

#include "platform/ui/detail/WrapPanel.h"

#include <gtk/gtk.h>

#include <memory>

namespace Kelvane::Platform::Detail {

namespace {

// GtkBuildable with GTK's defaults, so that the builder records each
// object's id where gtk_buildable_get_buildable_id finds it.
void InitBuildable(gpointer, gpointer) {}

struct TransformObject {
    GObject Parent;
    GtkWidget* Target;
    double X;
    double Y;
};

struct TransformClass {
    GObjectClass Parent;
};

enum TransformProperty { TransformTarget = 1, TransformX, TransformY };

gpointer transform_parent_class = nullptr;

void TransformSetProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec)
{
    auto* self = reinterpret_cast<TransformObject*>(object);
    switch (id) {
    case TransformTarget:
        g_clear_object(&self->Target);
        self->Target = GTK_WIDGET(g_value_dup_object(value));
        break;
    case TransformX: self->X = g_value_get_double(value); break;
    case TransformY: self->Y = g_value_get_double(value); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
    }
}

void TransformGetProperty(GObject* object, guint id, GValue* value, GParamSpec* spec)
{
    auto* self = reinterpret_cast<TransformObject*>(object);
    switch (id) {
    case TransformTarget: g_value_set_object(value, self->Target); break;
    case TransformX: g_value_set_double(value, self->X); break;
    case TransformY: g_value_set_double(value, self->Y); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
    }
}

void TransformDispose(GObject* object)
{
    g_clear_object(&reinterpret_cast<TransformObject*>(object)->Target);
    G_OBJECT_CLASS(transform_parent_class)->dispose(object);
}

void TransformClassInit(gpointer klass, gpointer)
{
    transform_parent_class = g_type_class_peek_parent(klass);
    GObjectClass* object = G_OBJECT_CLASS(klass);
    object->set_property = TransformSetProperty;
    object->get_property = TransformGetProperty;
    object->dispose = TransformDispose;
    const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    g_object_class_install_property(object, TransformTarget,
                                    g_param_spec_object("target", nullptr, nullptr, GTK_TYPE_WIDGET, flags));
    g_object_class_install_property(object, TransformX,
                                    g_param_spec_double("x", nullptr, nullptr, -G_MAXDOUBLE, G_MAXDOUBLE, 0, flags));
    g_object_class_install_property(object, TransformY,
                                    g_param_spec_double("y", nullptr, nullptr, -G_MAXDOUBLE, G_MAXDOUBLE, 0, flags));
}

struct StoryboardObject {
    GObject Parent;
    GObject* Target;
    char* TargetProperty;
    gboolean HasFrom;
    double From;
    double To;
    guint Duration;
    char* Easing;
};

struct StoryboardClass {
    GObjectClass Parent;
};

enum StoryboardProperty {
    StoryboardTarget = 1,
    StoryboardTargetProperty,
    StoryboardFrom,
    StoryboardTo,
    StoryboardDuration,
    StoryboardEasing
};

gpointer storyboard_parent_class = nullptr;

void StoryboardInit(GTypeInstance* instance, gpointer)
{
    auto* self = reinterpret_cast<StoryboardObject*>(instance);
    self->Duration = 250;
}

void StoryboardSetProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec)
{
    auto* self = reinterpret_cast<StoryboardObject*>(object);
    switch (id) {
    case StoryboardTarget:
        g_clear_object(&self->Target);
        self->Target = G_OBJECT(g_value_dup_object(value));
        break;
    case StoryboardTargetProperty:
        g_free(self->TargetProperty);
        self->TargetProperty = g_value_dup_string(value);
        break;
    case StoryboardFrom:
        self->From = g_value_get_double(value);
        self->HasFrom = TRUE;
        break;
    case StoryboardTo: self->To = g_value_get_double(value); break;
    case StoryboardDuration: self->Duration = g_value_get_uint(value); break;
    case StoryboardEasing:
        g_free(self->Easing);
        self->Easing = g_value_dup_string(value);
        break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
    }
}

void StoryboardGetProperty(GObject* object, guint id, GValue* value, GParamSpec* spec)
{
    auto* self = reinterpret_cast<StoryboardObject*>(object);
    switch (id) {
    case StoryboardTarget: g_value_set_object(value, self->Target); break;
    case StoryboardTargetProperty: g_value_set_string(value, self->TargetProperty); break;
    case StoryboardFrom: g_value_set_double(value, self->From); break;
    case StoryboardTo: g_value_set_double(value, self->To); break;
    case StoryboardDuration: g_value_set_uint(value, self->Duration); break;
    case StoryboardEasing: g_value_set_string(value, self->Easing); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
    }
}

void StoryboardDispose(GObject* object)
{
    g_clear_object(&reinterpret_cast<StoryboardObject*>(object)->Target);
    G_OBJECT_CLASS(storyboard_parent_class)->dispose(object);
}

void StoryboardFinalize(GObject* object)
{
    auto* self = reinterpret_cast<StoryboardObject*>(object);
    g_free(self->TargetProperty);
    g_free(self->Easing);
    G_OBJECT_CLASS(storyboard_parent_class)->finalize(object);
}

void StoryboardClassInit(gpointer klass, gpointer)
{
    storyboard_parent_class = g_type_class_peek_parent(klass);
    GObjectClass* object = G_OBJECT_CLASS(klass);
    object->set_property = StoryboardSetProperty;
    object->get_property = StoryboardGetProperty;
    object->dispose = StoryboardDispose;
    object->finalize = StoryboardFinalize;
    const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    g_object_class_install_property(
        object, StoryboardTarget, g_param_spec_object("target", nullptr, nullptr, TranslateTransformType(), flags));
    g_object_class_install_property(object, StoryboardTargetProperty,
                                    g_param_spec_string("target-property", nullptr, nullptr, "X", flags));
    g_object_class_install_property(
        object, StoryboardFrom, g_param_spec_double("from", nullptr, nullptr, -G_MAXDOUBLE, G_MAXDOUBLE, 0, flags));
    g_object_class_install_property(
        object, StoryboardTo, g_param_spec_double("to", nullptr, nullptr, -G_MAXDOUBLE, G_MAXDOUBLE, 0, flags));
    g_object_class_install_property(
        object, StoryboardDuration, g_param_spec_uint("duration", nullptr, nullptr, 0, G_MAXUINT, 250, flags));
    g_object_class_install_property(object, StoryboardEasing,
                                    g_param_spec_string("easing", nullptr, nullptr, "linear", flags));
}

GType Register(const char* name, guint classSize, GClassInitFunc classInit, guint instanceSize,
               GInstanceInitFunc instanceInit)
{
    const GTypeInfo info = {static_cast<guint16>(classSize), nullptr, nullptr, classInit, nullptr, nullptr,
                            static_cast<guint16>(instanceSize), 0, instanceInit, nullptr};
    const GType type = g_type_register_static(G_TYPE_OBJECT, name, &info, GTypeFlags(0));
    const GInterfaceInfo buildable = {InitBuildable, nullptr, nullptr};
    g_type_add_interface_static(type, GTK_TYPE_BUILDABLE, &buildable);
    return type;
}

} // namespace

GType TranslateTransformType()
{
    static const GType type = Register("KelvaneTranslateTransform", sizeof(TransformClass), TransformClassInit,
                                       sizeof(TransformObject), nullptr);
    return type;
}

GType StoryboardType()
{
    static const GType type = Register("KelvaneStoryboard", sizeof(StoryboardClass), StoryboardClassInit,
                                       sizeof(StoryboardObject), StoryboardInit);
    return type;
}

void RegisterMarkupTypes()
{
    g_type_ensure(TranslateTransformType());
    g_type_ensure(StoryboardType());
    g_type_ensure(WrapPanelType());
}

StoryboardSettings ReadStoryboard(GObject* storyboard)
{
    auto* self = reinterpret_cast<StoryboardObject*>(storyboard);
    StoryboardSettings settings;
    settings.Target = self->Target;
    settings.TargetProperty = self->TargetProperty ? self->TargetProperty : "X";
    settings.HasFrom = self->HasFrom;
    settings.From = self->From;
    settings.To = self->To;
    settings.Duration = self->Duration;
    settings.Easing = self->Easing ? self->Easing : "linear";
    return settings;
}

} // namespace Kelvane::Platform::Detail
