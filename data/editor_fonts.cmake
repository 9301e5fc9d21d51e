# The editor's 8x8 and 8x16 fonts: readable glyph sources turned into arrays at build time.
add_executable(editor_font_gen ${CMAKE_CURRENT_SOURCE_DIR}/editor_font_gen.cpp ${CMAKE_CURRENT_SOURCE_DIR}/glyph_source.cpp)
set(EDITOR_FONTS_CPP ${CMAKE_CURRENT_BINARY_DIR}/editor_fonts.cpp)
add_custom_command(
  OUTPUT ${EDITOR_FONTS_CPP}
  COMMAND editor_font_gen ${EDITOR_FONTS_CPP}
          kFont8x8 ${CMAKE_CURRENT_SOURCE_DIR}/font8x8.txt
          kFont8x16 ${CMAKE_CURRENT_SOURCE_DIR}/font8x16.txt
  DEPENDS editor_font_gen ${CMAKE_CURRENT_SOURCE_DIR}/font8x8.txt ${CMAKE_CURRENT_SOURCE_DIR}/font8x16.txt
  COMMENT "Building the editor's bitmap fonts")
add_library(editor_fonts STATIC ${EDITOR_FONTS_CPP})
target_include_directories(editor_fonts PUBLIC ${PROJECT_SOURCE_DIR})
