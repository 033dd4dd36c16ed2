# The editor's dialog templates (data) and its icons, MAIN (the program's and
# the main window's icon) and XDEADKEY, in Qt's resource system.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_library(zelta_resources STATIC
  ${CMAKE_CURRENT_LIST_DIR}/templates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/templates/app_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/templates/ask_dead.cpp
  ${CMAKE_CURRENT_LIST_DIR}/templates/boxes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/templates/main_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/templates/map_tool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/templates/settings.cpp)
target_include_directories(zelta_resources PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zelta_resources PUBLIC zelta_ui)
# Qt puts the icons into an object library that every user links, so they
# are registered without an explicit initialisation call. Stored as they are:
# compressed, reading them would bring in the decompressor's code for 1 kB.
qt_add_resources(zelta_resources zelta_icons
  PREFIX /icons
  BASE ${CMAKE_CURRENT_LIST_DIR}/icons
  OPTIONS --no-compress
  FILES ${CMAKE_CURRENT_LIST_DIR}/icons/MAIN.xpm ${CMAKE_CURRENT_LIST_DIR}/icons/XDEADKEY.xpm)
