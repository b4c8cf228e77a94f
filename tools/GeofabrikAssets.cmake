# The bounding boxes of the region catalogue, packaged as
# <build>/assets/geofabrik-bboxes.json from the extract provider's index with
# outlines. Built when the index is found or can be downloaded; without it
# the asset is missing and the regions simply have no boxes.
add_executable(kelvane-make-bboxes MakeBboxes.cpp)
target_link_libraries(kelvane-make-bboxes PRIVATE simdjson::simdjson nlohmann_json::nlohmann_json)

set(KELVANE_GEOFABRIK_URL "https://download.geofabrik.de/index-v1.json")
set(KELVANE_GEOFABRIK_DOWNLOADS "${PROJECT_BINARY_DIR}/downloads/geofabrik")

set(KELVANE_GEOFABRIK_INDEX "")
foreach(candidate "${KELVANE_DATA_SOURCE_DIR}/geofabrik/index-v1.json" "${KELVANE_DATA_SOURCE_DIR}/index-v1.json")
  if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
    set(KELVANE_GEOFABRIK_INDEX "${candidate}")
    break()
  endif()
endforeach()
if(NOT KELVANE_GEOFABRIK_INDEX)
  set(KELVANE_GEOFABRIK_COPY "${KELVANE_GEOFABRIK_DOWNLOADS}/index-v1.json")
  if(NOT EXISTS "${KELVANE_GEOFABRIK_COPY}" AND KELVANE_DOWNLOAD_DATA)
    message(STATUS "Downloading the region outlines (${KELVANE_GEOFABRIK_URL})")
    # Into a side file first, so that a broken download is never taken for a source.
    file(DOWNLOAD "${KELVANE_GEOFABRIK_URL}" "${KELVANE_GEOFABRIK_COPY}.part"
         STATUS status TIMEOUT 600 INACTIVITY_TIMEOUT 30 TLS_VERIFY ON)
    list(GET status 0 code)
    if(code EQUAL 0)
      file(RENAME "${KELVANE_GEOFABRIK_COPY}.part" "${KELVANE_GEOFABRIK_COPY}")
    else()
      list(GET status 1 reason)
      file(REMOVE "${KELVANE_GEOFABRIK_COPY}.part")
      message(WARNING "Could not download the region outlines (${reason}); the regions go without boxes.")
    endif()
  endif()
  if(EXISTS "${KELVANE_GEOFABRIK_COPY}")
    set(KELVANE_GEOFABRIK_INDEX "${KELVANE_GEOFABRIK_COPY}")
  endif()
endif()

if(KELVANE_GEOFABRIK_INDEX)
  set(KELVANE_GEOFABRIK_BBOXES "${KELVANE_BUILD_ASSETS}/geofabrik-bboxes.json")
  add_custom_command(OUTPUT "${KELVANE_GEOFABRIK_BBOXES}"
    COMMAND kelvane-make-bboxes "${KELVANE_GEOFABRIK_INDEX}" "${KELVANE_GEOFABRIK_BBOXES}"
    DEPENDS kelvane-make-bboxes "${KELVANE_GEOFABRIK_INDEX}"
    COMMENT "Packaging geofabrik-bboxes.json from ${KELVANE_GEOFABRIK_INDEX}"
    VERBATIM)
  add_custom_target(kelvane_geofabrik_assets ALL DEPENDS "${KELVANE_GEOFABRIK_BBOXES}")
  install(FILES "${KELVANE_GEOFABRIK_BBOXES}" DESTINATION "${CMAKE_INSTALL_DATADIR}/kelvane/assets")
else()
  message(STATUS "No source for geofabrik-bboxes.json: the regions go without boxes")
endif()
