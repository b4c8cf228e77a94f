# The Natural Earth countries at 1:50m and 1:110m and the populated places,
# packaged as <build>/assets/NaturalEarth/... Each is built when its public
# source is found or can be downloaded; without it the asset is simply
# missing and the world basemap stays empty.
add_executable(kelvane-make-naturalearth MakeNaturalEarth.cpp)
target_link_libraries(kelvane-make-naturalearth PRIVATE simdjson::simdjson nlohmann_json::nlohmann_json)

set(KELVANE_NATURALEARTH_RELEASE "v5.1.2")
set(KELVANE_NATURALEARTH_URL
    "https://raw.githubusercontent.com/nvkelso/natural-earth-vector/${KELVANE_NATURALEARTH_RELEASE}/geojson")
set(KELVANE_NATURALEARTH_DOWNLOADS "${PROJECT_BINARY_DIR}/downloads/naturalearth")

# Sets var to the source file: the local copy (<source>/naturalearth/<name>
# or <source>/<name>), else a copy downloaded once into the build tree; empty
# when there is neither.
function(kelvane_naturalearth_source var name)
  foreach(folder "${KELVANE_DATA_SOURCE_DIR}/naturalearth" "${KELVANE_DATA_SOURCE_DIR}")
    if(EXISTS "${folder}/${name}" AND NOT IS_DIRECTORY "${folder}/${name}")
      set(${var} "${folder}/${name}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(copy "${KELVANE_NATURALEARTH_DOWNLOADS}/${name}")
  if(NOT EXISTS "${copy}" AND KELVANE_DOWNLOAD_DATA)
    message(STATUS "Downloading ${name} (Natural Earth ${KELVANE_NATURALEARTH_RELEASE})")
    # Into a side file first, so that a broken download is never taken for a source.
    file(DOWNLOAD "${KELVANE_NATURALEARTH_URL}/${name}" "${copy}.part"
         STATUS status TIMEOUT 600 INACTIVITY_TIMEOUT 30 TLS_VERIFY ON)
    list(GET status 0 code)
    if(code EQUAL 0)
      file(RENAME "${copy}.part" "${copy}")
    else()
      list(GET status 1 reason)
      file(REMOVE "${copy}.part")
      message(WARNING "Could not download ${name} (${reason}); its packaged asset is left out.")
    endif()
  endif()
  if(EXISTS "${copy}")
    set(${var} "${copy}" PARENT_SCOPE)
  else()
    set(${var} "" PARENT_SCOPE)
  endif()
endfunction()

set(KELVANE_NATURALEARTH_ASSETS "")
# kelvane_naturalearth_asset(countries|places <source file name> <asset file name>)
function(kelvane_naturalearth_asset kind source_name asset_name)
  kelvane_naturalearth_source(source "${source_name}")
  if(NOT source)
    message(STATUS "No source for ${asset_name}: the world basemap goes without it")
    return()
  endif()
  set(output "${KELVANE_BUILD_ASSETS}/NaturalEarth/${asset_name}")
  add_custom_command(OUTPUT "${output}"
    COMMAND kelvane-make-naturalearth ${kind} "${source}" "${output}"
    DEPENDS kelvane-make-naturalearth "${source}"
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
