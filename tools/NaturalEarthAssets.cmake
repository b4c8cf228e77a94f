# The Natural Earth countries at 1:50m and 1:110m and the populated places,
# packaged as <build>/assets/NaturalEarth/... Each is built when its public
# source is found or can be downloaded; without it the asset is simply
# missing and the world basemap stays empty.
add_executable(kelvane-make-naturalearth MakeNaturalEarth.cpp)
target_link_libraries(kelvane-make-naturalearth PRIVATE simdjson::simdjson nlohmann_json::nlohmann_json)

set(KELVANE_NATURALEARTH_RELEASE "v5.1.2")
set(KELVANE_NATURALEARTH_URL
    "https://raw.githubusercontent.com/nvkelso/natural-earth-vector/${KELVANE_NATURALEARTH_RELEASE}/geojson")

set(KELVANE_NATURALEARTH_ASSETS "")
# kelvane_naturalearth_asset(countries|places <source file name> <asset file name>)
function(kelvane_naturalearth_asset kind source_name asset_name)
  kelvane_data_source(source naturalearth "${source_name}" "${KELVANE_NATURALEARTH_URL}/${source_name}"
                      "${source_name} (Natural Earth ${KELVANE_NATURALEARTH_RELEASE})")
  if(NOT source)
    message(STATUS "No source for ${asset_name}: the world basemap goes without it")
    return()
  endif()
  set(output "${KELVANE_BUILD_ASSETS}/NaturalEarth/${asset_name}")
  # Countries without a code of their own take the catalogue's, when there is one.
  set(catalogue "")
  if(kind STREQUAL "countries" AND KELVANE_GEOFABRIK_INDEX)
    set(catalogue "${KELVANE_GEOFABRIK_INDEX}")
  endif()
  add_custom_command(OUTPUT "${output}"
    COMMAND kelvane-make-naturalearth ${kind} "${source}" "${output}" ${catalogue}
    DEPENDS kelvane-make-naturalearth "${source}" ${catalogue}
    COMMENT "Packaging ${asset_name} from ${source}"
    VERBATIM)
  set(KELVANE_NATURALEARTH_ASSETS ${KELVANE_NATURALEARTH_ASSETS} "${output}" PARENT_SCOPE)
endfunction()

kelvane_naturalearth_asset(countries ne_50m_admin_0_countries.geojson ne_50m_admin_0_countries.geojson)
kelvane_naturalearth_asset(countries ne_110m_admin_0_countries.geojson ne_110m_admin_0_countries.geojson)
kelvane_naturalearth_asset(places ne_10m_populated_places_simple.geojson populated-places.json)

add_custom_target(kelvane_naturalearth_assets ALL DEPENDS ${KELVANE_NATURALEARTH_ASSETS})
if(KELVANE_NATURALEARTH_ASSETS)
  install(FILES ${KELVANE_NATURALEARTH_ASSETS} DESTINATION "${CMAKE_INSTALL_DATADIR}/kelvane/assets/NaturalEarth")
endif()
