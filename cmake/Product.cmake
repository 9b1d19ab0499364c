# The product's data, in one place: the program's compiled-in context (context/build_settings.h),
# the executable's version block and every package (packaging/) take it from here. The version is
# the project's (project() in the top-level CMakeLists.txt); the package name is the project name.
set(QUORVEL_PRODUCT_NAME "Quorvel")
set(QUORVEL_AUTHORS "Quorvel Team")
set(QUORVEL_DESCRIPTION "A native desktop app for Quorvel")
# The bundle's icon list, in its order; the sizes of the packages' icons follow from the names.
set(QUORVEL_BUNDLE_ICONS
  "icons/32x32.png" "icons/128x128.png" "icons/128x128@2x.png" "icons/icon.icns" "icons/icon.ico")

set(QUORVEL_PACKAGE_NAME "${PROJECT_NAME}")
set(QUORVEL_VERSION "${PROJECT_VERSION}")
# The day this version was released: the packages' changelog and release entries carry it.
set(QUORVEL_RELEASE_DATE "2026-12-15")
string(SUBSTRING "${QUORVEL_RELEASE_DATE}" 0 4 QUORVEL_RELEASE_YEAR)
set(QUORVEL_COPYRIGHT "Copyright (C) ${QUORVEL_RELEASE_YEAR} ${QUORVEL_AUTHORS}")
