# Warnings are on for everything we compile; the build stays clean of them.
add_compile_options(-Wall -Wextra)
option(QUORVALIN_WERROR "Treat warnings as errors" OFF)
if(QUORVALIN_WERROR)
  add_compile_options(-Werror)
endif()
