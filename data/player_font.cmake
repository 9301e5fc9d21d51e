# The player's 9x16 font: data/9x16.txt, the readable glyph source, becomes build/data/9x16.fon.
add_executable(fon_build ${CMAKE_CURRENT_LIST_DIR}/fon_build.cpp ${CMAKE_CURRENT_LIST_DIR}/glyph_source.cpp)
set_target_properties(fon_build PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(PLAYER_FONT ${FMKIT_BUILD_DATA_DIR}/9x16.fon)
add_custom_command(OUTPUT ${PLAYER_FONT}
  COMMAND fon_build ${CMAKE_CURRENT_LIST_DIR}/9x16.txt ${PLAYER_FONT}
  DEPENDS fon_build ${CMAKE_CURRENT_LIST_DIR}/9x16.txt
  COMMENT "Building the player's font 9x16.fon")
add_custom_target(player_font ALL DEPENDS ${PLAYER_FONT})
install(FILES ${PLAYER_FONT} DESTINATION share/duriz)

# The player and everything linking its library (the tests) need the font built first; their targets
# are made later in the configure run, so the dependency is added once they exist.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL add_dependencies duriz player_font)
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL add_dependencies duriz_lib player_font)
