# The project's compile policy, carried by one INTERFACE target that every
# library, executable and test links.
add_library(velotyp_policy INTERFACE)
target_compile_features(velotyp_policy INTERFACE cxx_std_20)
target_compile_options(velotyp_policy INTERFACE
  -Wall -Wextra -Wpedantic
  -Wold-style-cast -Wnon-virtual-dtor -Wcast-qual -Wsuggest-override)
if(VELOTYP_WERROR)
  target_compile_options(velotyp_policy INTERFACE -Werror)
endif()
target_compile_definitions(velotyp_policy INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_URL_CAST_FROM_STRING
  QT_USE_QSTRINGBUILDER
  QT_NO_KEYWORDS # TxtDoc has a field named slots
  QT_DISABLE_DEPRECATED_BEFORE=0x060400)
if(VELOTYP_SANITIZE)
  # Every finding is fatal. Null-argument findings alone are recoverable, so that
  # scripts/ubsan-suppressions.txt can drop the one Qt 6.4's own headers make;
  # scripts/test still halts on any other (halt_on_error=1).
  target_compile_options(velotyp_policy INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
    -fsanitize-recover=nonnull-attribute)
  target_link_options(velotyp_policy INTERFACE -fsanitize=address,undefined)
endif()

# velotyp_add_test(NAME source... LIBS lib...): one GoogleTest executable per unit,
# registered with CTest and run on Qt's offscreen platform. Its main is the one of
# velotyp_testmain unless it has its own; one that ends with WithSkips() shows
# as skipped when some of its tests skipped and none failed.
find_package(GTest QUIET)
function(velotyp_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE velotyp_policy ${T_LIBS} velotyp_testmain GTest::gtest)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
    SKIP_RETURN_CODE 77
    TIMEOUT 300)
endfunction()
