#include "rendering/MapTheme.h"

#include <cstdint>

namespace Kelvane::Rendering {

namespace {

using Platform::Color;

// Columns: light, dark, gmaps, neon, osm.
using Row = std::array<std::uint32_t, 5>;

struct KeyRow {
    const char* Key;
    Row Colors;
};

// No theme has a transparent black entry, so zero can mark a missing one.
constexpr std::uint32_t NoEntry = 0;

namespace Table {

constexpr Row BackgroundColor{0xFFF2EFE9, 0xFF1C1C20, 0xFFE5E3DF, 0xFF0A0A12, 0xFFF2EFE9};
constexpr Row GpsAccuracyFill{0x280078FF, 0x233CA0FF, 0x284285F4, 0x1E00FFC8, 0x280078FF};
constexpr Row GpsAccuracyStroke{0x500078FF, 0x463CA0FF, 0x504285F4, 0x3C00FFC8, 0x500078FF};
constexpr Row GpsDotColor{0xFF0078FF, 0xFF3CA0FF, 0xFF4285F4, 0xFF00FFC8, 0xFF0078FF};
constexpr Row GpsDotBorder{0xFFFFFFFF, 0xFF28282E, 0xFFFFFFFF, 0xFF0F0F19, 0xFFFFFFFF};
constexpr Row WaterColor{0xFFAAD3DF, 0xFF1E3C5A, 0xFFA3CCFF, 0xFF0A1E3C, 0xFFAAD3DF};
constexpr Row RoadColor{0xFFC8C8C8, 0xFF3C3C42, 0xFFC8C8C8, 0xFF282837, 0xFFC8C8C8};
constexpr Row CasingColor{0xFFBEBEBE, 0xFF2D2D32, 0xFFB4B4B4, 0xFF191923, 0xFFB4B4B4};
constexpr Row AreaColor{0xFFC3E1B2, 0xFF1E3223, 0xFFBDD7A5, 0xFF0A1E14, 0xFFC3E1B2};
constexpr Row PoiColor{0xFFB43C3C, 0xFFC87864, 0xFFD64831, 0xFFFF00C8, 0xFFB43C3C};
constexpr Row PoiOutline{0xFFFFFFFF, 0xFF1C1C20, 0xFFFFFFFF, 0xFF0A0A12, 0xFFFFFFFF};
constexpr Row PoiTextColor{0xFF502828, 0xFFD2B4AA, 0xFF643228, 0xFFC864FF, 0xFF502828};
constexpr Row BuildingFill{0xFFD9D0C9, 0xFF2D2D34, 0xFFD2CFC8, 0xFF12121E, 0xFFD9D0C9};
constexpr Row BuildingOutline{0xFFC3B7AD, 0xFF41414B, 0xFFB4B0A8, 0xFF3C3C64, 0xFFC4B6AB};
constexpr Row BuildingTextColor{0xFF645A50, 0xFFA0968C, 0xFF645A50, 0xFF6464C8, 0xFF645A50};
constexpr Row TextColor{0xFF323232, 0xFFC8C8C8, 0xFF323232, 0xFF00E6FF, 0xFF323232};
constexpr Row SecondaryTextColor{0xFF8C8C8C, 0xFF787878, 0xFF8C8C8C, 0xFF008296, 0xFF8C8C8C};
constexpr Row HaloColor{0xC8FFFFFF, 0xC81C1C20, 0xC8FFFFFF, 0xC80A0A12, 0xC8FFFFFF};

constexpr KeyRow RoadColors[] = {
    {"motorway",       {0xFFE990A0, 0xFF8C3C50, 0xFFFFB74D, 0xFFFF0064, 0xFFE892A2}},
    {"motorway_link",  {0xFFE990A0, 0xFF8C3C50, 0xFFFFB74D, 0xFFFF0064, 0xFFE892A2}},
    {"trunk",          {0xFFF9B29C, 0xFF965A3C, 0xFFFFC65D, 0xFFFF5000, 0xFFF9B29C}},
    {"trunk_link",     {0xFFF9B29C, 0xFF965A3C, 0xFFFFC65D, 0xFFFF5000, 0xFFF9B29C}},
    {"primary",        {0xFFFCD6A4, 0xFF8C7846, 0xFFFFFFFF, 0xFFFFC800, 0xFFFCD6A4}},
    {"primary_link",   {0xFFFCD6A4, 0xFF8C7846, 0xFFFFFFFF, 0xFFFFC800, 0xFFFCD6A4}},
    {"secondary",      {0xFFF6FABB, 0xFF5A5A46, 0xFFFFFFFF, 0xFF00C8FF, 0xFFF3F6B6}},
    {"secondary_link", {0xFFF6FABB, 0xFF5A5A46, 0xFFFFFFFF, 0xFF00C8FF, 0xFFF3F6B6}},
    {"tertiary",       {0xFFFFFFFF, 0xFF46464C, 0xFFFFFFFF, 0xFF323250, 0xFFFFFFFF}},
    {"tertiary_link",  {0xFFFFFFFF, 0xFF46464C, 0xFFFFFFFF, 0xFF323250, 0xFFFFFFFF}},
    {"residential",    {0xFFFFFFFF, 0xFF414148, 0xFFFFFFFF, 0xFF2D2D46, 0xFFFFFFFF}},
    {"living_street",  {0xFFFFFFFF, 0xFF414148, 0xFFFFFFFF, 0xFF2D2D46, 0xFFFFFFFF}},
    {"unclassified",   {0xFFFFFFFF, 0xFF414148, 0xFFFFFFFF, 0xFF2D2D46, 0xFFFFFFFF}},
    {"service",        {0xFFFFFFFF, 0xFF37373C, 0xFFFFFFFF, 0xFF232337, 0xFFFFFFFF}},
    {"pedestrian",     {0xFFDDDDEE, 0xFF3C374B, 0xFFEBEBF5, 0xFF3C1E50, 0xFFDADAEB}},
    {"footway",        {0xFFFA8072, 0xFF783C37, 0xFFBEBEBE, 0xFF9600FF, 0xFFFA8072}},
    {"path",           {0xFFFA8072, 0xFF783C37, 0xFFBEBEBE, 0xFF9600FF, 0xFFFA8072}},
    {"cycleway",       {0xFF0044CC, 0xFF284682, 0xFF3278C8, 0xFF00FF64, 0xFF0044CC}},
    {"track",          {0xFFB18C4B, 0xFF5A4B2D, 0xFFBEB4A0, 0xFF503C14, 0xFFB18C4B}},
};

constexpr KeyRow CasingColors[] = {
    {"motorway",       {0xFFC4506C, 0xFF642337, 0xFFE09628, 0x78FF0064, 0xFFC4506C}},
    {"motorway_link",  {0xFFC4506C, 0xFF642337, 0xFFE09628, 0x78FF0064, 0xFFC4506C}},
    {"trunk",          {0xFFC88264, 0xFF6E3C28, 0xFFE0A532, 0x78FF5000, 0xFFC88264}},
    {"trunk_link",     {0xFFC88264, 0xFF6E3C28, 0xFFE0A532, 0x78FF5000, 0xFFC88264}},
    {"primary",        {0xFFC8AA6E, 0xFF645532, 0xFFC8C8C8, 0x78FFC800, 0xFFC8AA6E}},
    {"primary_link",   {0xFFC8AA6E, 0xFF645532, 0xFFC8C8C8, 0x78FFC800, 0xFFC8AA6E}},
    {"secondary",      {NoEntry, NoEntry, NoEntry, NoEntry, 0xFFD2D28C}},
    {"secondary_link", {NoEntry, NoEntry, NoEntry, NoEntry, 0xFFD2D28C}},
};

constexpr KeyRow AreaColors[] = {
    {"forest",            {0xFF9DCA8A, 0xFF143219, 0xFF94C380, 0xFF031E0C, 0xFF8CC47C}},
    {"wood",              {0xFF9DCA8A, 0xFF143219, 0xFF94C380, 0xFF031E0C, 0xFF8CC47C}},
    {"scrub",             {0xFFB5D3A4, 0xFF1C361E, 0xFFAAD296, 0xFF062210, 0xFFA8D196}},
    {"grass",             {0xFFCDEBB0, 0xFF1E3420, 0xFFC3E1AF, 0xFF082012, 0xFFCDEBB0}},
    {"meadow",            {0xFFCDEBB0, 0xFF1E3420, 0xFFC3E1AF, 0xFF082012, 0xFFCDEBB0}},
    {"farmland",          {0xFFDCE9C7, 0xFF20301A, 0xFFC8E1B4, 0xFF0A1C0A, 0xFFDCE9C7}},
    {"orchard",           {0xFFACE1A1, 0xFF19341C, 0xFFA5D796, 0xFF042310, 0xFFACE1A1}},
    {"vineyard",          {0xFFACE1A1, 0xFF19341C, 0xFFA5D796, 0xFF042310, 0xFFACE1A1}},
    {"recreation_ground", {0xFFDFFCE2, 0xFF1C3A23, 0xFFC3E6B4, 0xFF052814, 0xFFCFFCD2}},
    {"park",              {0xFFC8FACC, 0xFF1C3A23, 0xFFB9DCA5, 0xFF052814, 0xFFC8FACC}},
    {"garden",            {0xFFC8FACC, 0xFF1C3A23, 0xFFB9DCA5, 0xFF052814, 0xFFC8FACC}},
    {"nature_reserve",    {0xFFB2DFA2, 0xFF16371C, 0xFF9BD28C, 0xFF03260F, 0xFFA0D791}},
    {"residential",       {0xFFE0DFDF, 0xFF232328, 0xFFE4E4E4, 0xFF121218, 0xFFE0DFDF}},
    {"industrial",        {0xFFEBDBE8, 0xFF261E26, 0xFFEBDEE8, 0xFF160E16, 0xFFEBDBE8}},
    {"commercial",        {0xFFF2D8D9, 0xFF281E20, 0xFFF0DADC, 0xFF180E12, 0xFFF2D8D9}},
    {"retail",            {0xFFFED8D8, 0xFF2A1C1E, 0xFFFCDADA, 0xFF1A0C10, 0xFFFED8D8}},
};

constexpr KeyRow PoiColors[] = {
    {"amenity",    {0xFFB43C3C, 0xFFC87864, 0xFFD64831, 0xFFFF00C8, 0xFFB43C3C}},
    {"shop",       {0xFFAC792C, 0xFFDCB450, 0xFFBE9128, 0xFFFFDC00, 0xFFAC792C}},
    {"tourism",    {0xFF009273, 0xFF50C8AA, 0xFF10A37F, 0xFF00FFB4, 0xFF009273}},
    {"healthcare", {0xFFC82828, 0xFFE65A5A, 0xFFDC3232, 0xFFFF3232, 0xFFC82828}},
    {"office",     {0xFF6464A0, 0xFF8C8CC8, 0xFF6E6EAA, 0xFF7864FF, 0xFF6464A0}},
};

} // namespace Table

template <std::size_t N>
MapTheme::ColorMap MakeMap(const KeyRow (&rows)[N], std::size_t column)
{
    MapTheme::ColorMap map;
    map.reserve(N);
    for (const KeyRow& row : rows) {
        if (row.Colors[column] != NoEntry) map.emplace(row.Key, Color::FromArgb(row.Colors[column]));
    }
    return map;
}

MapTheme MakeTheme(std::size_t column, const char* id, const char* name)
{
    const auto c = [column](const Row& row) { return Color::FromArgb(row[column]); };
    return MapTheme{
        .Id = id,
        .Name = name,
        .BackgroundColor = c(Table::BackgroundColor),
        .GpsAccuracyFill = c(Table::GpsAccuracyFill),
        .GpsAccuracyStroke = c(Table::GpsAccuracyStroke),
        .GpsDotColor = c(Table::GpsDotColor),
        .GpsDotBorder = c(Table::GpsDotBorder),
        .RoadColors = MakeMap(Table::RoadColors, column),
        .CasingColors = MakeMap(Table::CasingColors, column),
        .AreaColors = MakeMap(Table::AreaColors, column),
        .WaterColor = c(Table::WaterColor),
        .RoadColor = c(Table::RoadColor),
        .CasingColor = c(Table::CasingColor),
        .AreaColor = c(Table::AreaColor),
        .PoiColor = c(Table::PoiColor),
        .PoiOutline = c(Table::PoiOutline),
        .PoiTextColor = c(Table::PoiTextColor),
        .PoiColors = MakeMap(Table::PoiColors, column),
        .BuildingFill = c(Table::BuildingFill),
        .BuildingOutline = c(Table::BuildingOutline),
        .BuildingTextColor = c(Table::BuildingTextColor),
        .TextColor = c(Table::TextColor),
        .SecondaryTextColor = c(Table::SecondaryTextColor),
        .HaloColor = c(Table::HaloColor),
    };
}

struct BuiltInThemes {
    const MapTheme Light = MakeTheme(0, "light", "Light");
    const MapTheme Dark = MakeTheme(1, "dark", "Dark");
    const MapTheme GMaps = MakeTheme(2, "gmaps", "gMaps");
    const MapTheme Neon = MakeTheme(3, "neon", "Neon");
    const MapTheme Osm = MakeTheme(4, "osm", "OSM");
    const std::array<const MapTheme*, 5> All{&Light, &Dark, &GMaps, &Neon, &Osm};
};

// Built on first use, so no other static initialiser can see them unbuilt.
const BuiltInThemes& Themes()
{
    static const BuiltInThemes themes;
    return themes;
}

Color Lookup(const MapTheme::ColorMap& map, std::string_view key, Color fallback)
{
    const auto found = map.find(key);
    return found != map.end() ? found->second : fallback;
}

} // namespace

Color MapTheme::GetRoadColor(std::string_view highway) const
{
    return Lookup(RoadColors, highway, RoadColor);
}

Color MapTheme::GetCasingColor(std::string_view highway) const
{
    return Lookup(CasingColors, highway, CasingColor);
}

Color MapTheme::GetAreaColor(std::string_view landUse) const
{
    return Lookup(AreaColors, landUse, AreaColor);
}

Color MapTheme::GetPoiColor(std::string_view category) const
{
    return Lookup(PoiColors, category, PoiColor);
}

const MapTheme& MapTheme::Light()
{
    return Themes().Light;
}

const std::array<const MapTheme*, 5>& MapTheme::All()
{
    return Themes().All;
}

const MapTheme& MapTheme::GetById(std::optional<std::string_view> id)
{
    if (!id) return Light();
    for (const MapTheme* theme : All()) {
        if (theme->Id == *id) return *theme;
    }
    return Light();
}

} // namespace Kelvane::Rendering
