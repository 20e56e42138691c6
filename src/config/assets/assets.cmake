# The page assets: a host tool packs ui/ into brotli streams at build time, and the program
# links them in through a generated assembler file (.incbin) plus a small generated table.

if(NOT TARGET PkgConfig::zelvora_brotli)
  pkg_check_modules(zelvora_brotli REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
endif()

# Every file of ui/ is an input: adding, removing or editing one re-runs the packer.
file(GLOB_RECURSE zelvora_ui_files CONFIGURE_DEPENDS LIST_DIRECTORIES false ${CMAKE_SOURCE_DIR}/ui/*)
set(zelvora_program_icon ${CMAKE_SOURCE_DIR}/icons/icon.ico)
set(zelvora_assets_dir ${CMAKE_BINARY_DIR}/generated/assets)
# A removed file leaves the inputs older than the outputs: the listing, rewritten only when
# it changes, makes that a change too. The page script carries the site's origin, so the
# listing names it as well.
list(JOIN zelvora_ui_files "\n" zelvora_ui_listing)
file(CONFIGURE OUTPUT ${zelvora_assets_dir}/page_files.txt
  CONTENT "site origin ${SITE_ORIGIN}\n${zelvora_ui_listing}\n")
set(zelvora_assets_outputs
  ${zelvora_assets_dir}/asset_data.bin
  ${zelvora_assets_dir}/asset_data.s
  ${zelvora_assets_dir}/asset_table.cpp)

add_custom_command(
  OUTPUT ${zelvora_assets_outputs}
  COMMAND zelvora_asset_packer ${CMAKE_SOURCE_DIR}/ui ${zelvora_program_icon} ${zelvora_assets_dir} ${SITE_ORIGIN}
  DEPENDS zelvora_asset_packer ${zelvora_ui_files} ${zelvora_assets_dir}/page_files.txt ${zelvora_program_icon}
  COMMENT "Packing the page assets"
  VERBATIM)

# .incbin is invisible to dependency scanning: the object depends on the data file itself.
set_source_files_properties(${zelvora_assets_dir}/asset_data.s PROPERTIES
  GENERATED TRUE
  OBJECT_DEPENDS ${zelvora_assets_dir}/asset_data.bin)

zelvora_module(assets
  SOURCES
    src/config/assets/asset_table.cpp
    src/config/assets/content_policy.cpp
    src/config/assets/decoded_asset.cpp
    src/config/assets/program_icon.cpp
  DEPS PkgConfig::zelvora_brotli)
target_sources(zelvora_assets PRIVATE ${zelvora_assets_dir}/asset_data.s ${zelvora_assets_dir}/asset_table.cpp)
