# The bounding boxes of the region catalogue, packaged as
# <build>/assets/geofabrik-bboxes.json from the extract provider's index with
# outlines. Built when the index is found or can be downloaded; without it
# the asset is missing and the regions simply have no boxes.
add_executable(kelvane-make-bboxes MakeBboxes.cpp)
target_link_libraries(kelvane-make-bboxes PRIVATE simdjson::simdjson nlohmann_json::nlohmann_json)

set(KELVANE_GEOFABRIK_URL "https://download.geofabrik.de/index-v1.json")
kelvane_data_source(KELVANE_GEOFABRIK_INDEX geofabrik index-v1.json "${KELVANE_GEOFABRIK_URL}" "the region outlines")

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
