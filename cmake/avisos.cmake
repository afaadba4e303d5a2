# Warnings and sanitizers applied to every target of the project.
add_compile_options(-Wall -Wextra -Wpedantic)
if(QOR_WERROR)
  add_compile_options(-Werror)
endif()
if(QOR_SANITIZERS)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Collects a module's sources: every .cpp under the folder, recursively.
function(qor_fontes saida pasta)
  file(GLOB_RECURSE _fontes CONFIGURE_DEPENDS "${pasta}/*.cpp")
  set(${saida} ${_fontes} PARENT_SCOPE)
endfunction()

# One GoogleTest executable per module, registered with CTest. SERIAL tests run alone,
# with nothing else competing for the machine (the end-to-end tests of the real program).
function(qor_testes nome)
  cmake_parse_arguments(T "SERIAL" "" "LIBS" ${ARGN})
  qor_fontes(_fontes "${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT _fontes)
    return()
  endif()
  add_executable(${nome} ${_fontes})
  target_link_libraries(${nome} PRIVATE ${T_LIBS} qor-teste-suporte GTest::gtest GTest::gmock GTest::gtest_main)
  set(_serial FALSE)
  if(T_SERIAL)
    set(_serial TRUE)
  endif()
  # A test that hangs (a thread that never ends, a join that never returns) fails after ten minutes
  # instead of holding the whole run.
  gtest_discover_tests(${nome} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600 ENVIRONMENT "QOR_DADOS_TESTE=${PROJECT_SOURCE_DIR}/tests/dados" RUN_SERIAL ${_serial})
endfunction()
