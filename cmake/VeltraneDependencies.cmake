# Every outside library comes from the system (scripts/install-deps installs
# the Debian packages).

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(SQLite3 REQUIRED)  # the order journal (libsqlite3-dev)
find_package(GTest REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(ZBAR REQUIRED IMPORTED_TARGET zbar)
if(VELTRANE_BENCH)
  find_package(benchmark REQUIRED)
  pkg_check_modules(QRENCODE IMPORTED_TARGET libqrencode)
  find_package(ZXing QUIET)
endif()
if(VELTRANE_GUI)
  # Charts: the page 统计 (qt6-charts-dev).
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network Multimedia Charts WebEngineCore
               WebEngineWidgets Test)
endif()
