# One interface target that carries every compile setting of the project.
add_library(korvath_settings INTERFACE)
target_compile_features(korvath_settings INTERFACE cxx_std_20)
target_compile_options(korvath_settings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wformat=2
  -Wimplicit-fallthrough)
if(KORVATH_WERROR)
  target_compile_options(korvath_settings INTERFACE -Werror)
endif()
if(KORVATH_SANITIZE)
  target_compile_options(korvath_settings INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(korvath_settings INTERFACE -fsanitize=address,undefined)
endif()

# Qt's strictness for the client's own code (src/): no implicit conversions
# between 8-bit strings and QString, no narrowing in signal connections.
add_library(korvath_strict_qt INTERFACE)
target_compile_definitions(korvath_strict_qt INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
