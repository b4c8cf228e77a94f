# The region browser, the download offer, downloads and batches on the page,
# against a loopback server with a few regions of the real catalogue.
find_package(nlohmann_json REQUIRED)
kelvane_gui_test(kelvane_app_download_page_tests
  SOURCES
    MainPageBatchTests.cpp
    MainPageBrowserTests.cpp
    MainPageCacheClearTests.cpp
    MainPageDownloadOfferTests.cpp
    MainPageDownloadsTests.cpp
  LIBS kelvane_app kelvane_loopback_server kelvane_dbus_support nlohmann_json::nlohmann_json)
# The page finds its markup, the catalogue's boxes and the countries in the build's assets.
foreach(assets kelvane_geofabrik_assets kelvane_naturalearth_assets)
  if(TARGET ${assets})
    add_dependencies(kelvane_app_download_page_tests ${assets})
  endif()
endforeach()
