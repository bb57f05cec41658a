# Each layer's library shows its headers as "<layer>/name.h" and nothing of the layers
# above it: its folder is seen through a folder of its own in the build tree, and a
# library links only the layers below, so an include of a higher layer does not compile.
# scripts/check-layers.sh states the same rule for every source file.
function(colvanta_layer_headers target layer)
  set(view ${PROJECT_BINARY_DIR}/layers/${layer})
  file(MAKE_DIRECTORY ${view})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${layer} ${view}/${layer} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${view})
endfunction()
