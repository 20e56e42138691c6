# The host tool that packs ui/ into brotli streams at build time.
if(NOT TARGET PkgConfig::zelvora_brotli)
  pkg_check_modules(zelvora_brotli REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
endif()

add_executable(zelvora_asset_packer ${CMAKE_SOURCE_DIR}/tools/asset_packer/asset_packer.cpp)
target_link_libraries(zelvora_asset_packer PRIVATE PkgConfig::zelvora_brotli OpenSSL::Crypto)
