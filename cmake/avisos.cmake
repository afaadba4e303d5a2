# Warnings and sanitizers applied to every target of the project.
add_compile_options(-Wall -Wextra -Wpedantic)
if(QOR_WERROR)
  add_compile_options(-Werror)
endif()
if(QOR_SANITIZERS)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Every executable of a sanitizer build carries the runtime's default options (the file says why).
function(qor_opcoes_dos_sanitizadores alvo)
  if(QOR_SANITIZERS)
    target_sources(${alvo} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/opcoes_dos_sanitizadores.cpp")
  endif()
endfunction()

# Precompiled headers: the standard library and {fmt}, with ImGui and GoogleTest where a target uses them, are
# parsed once per big target instead of once per source (a clean build spends about a tenth less CPU). The test
# command turns them on for its clean build; a build through ccache goes without, as ccache does not cache a
# source compiled against a precompiled header unless made sloppy about it, and it already spares repeated work.
option(QOR_PCH "Precompiled headers for the targets with many sources" OFF)

# Adds the precompiled headers to `alvo`: GUI adds ImGui's, TESTES GoogleTest's.
function(qor_pch alvo)
  cmake_parse_arguments(P "GUI;TESTES" "" "" ${ARGN})
  if(NOT QOR_PCH)
    return()
  endif()
  set(_cabecalhos <algorithm> <array> <chrono> <cmath> <cstdint> <expected> <filesystem> <functional> <map> <memory>
      <mutex> <optional> <sstream> <string> <string_view> <thread> <unordered_map> <variant> <vector> <fmt/format.h>)
  if(P_GUI)
    list(APPEND _cabecalhos <imgui.h>)
  endif()
  if(P_TESTES)
    list(APPEND _cabecalhos <gtest/gtest.h>)
  endif()
  target_precompile_headers(${alvo} PRIVATE ${_cabecalhos})
endfunction()

# Collects a module's sources: every .cpp under the folder, recursively.
function(qor_fontes saida pasta)
  file(GLOB_RECURSE _fontes CONFIGURE_DEPENDS "${pasta}/*.cpp")
  set(${saida} ${_fontes} PARENT_SCOPE)
endfunction()

# One GoogleTest executable per module, registered with CTest. SERIAL tests run alone,
# with nothing else competing for the machine (the end-to-end tests of the real program).
# EXCETO: a regular expression of sources under the folder that belong to something else.
# PONTEIRO: a GoogleTest filter of the tests that click with the display's one pointer; they take
# turns with each other, as one moving it while another clicks would send the click elsewhere.
function(qor_testes nome)
  cmake_parse_arguments(T "SERIAL" "EXCETO;PONTEIRO" "LIBS" ${ARGN})
  qor_fontes(_fontes "${CMAKE_CURRENT_SOURCE_DIR}")
  if(T_EXCETO)
    list(FILTER _fontes EXCLUDE REGEX "${T_EXCETO}")
  endif()
  if(NOT _fontes)
    return()
  endif()
  add_executable(${nome} ${_fontes})
  qor_opcoes_dos_sanitizadores(${nome})
  # A precompiled header costs about as much as a few sources: small executables go without.
  list(LENGTH _fontes _quantas)
  if(_quantas GREATER_EQUAL 15)
    if("qor-app" IN_LIST T_LIBS)
      qor_pch(${nome} TESTES GUI)
    else()
      qor_pch(${nome} TESTES)
    endif()
  endif()
  target_link_libraries(${nome} PRIVATE ${T_LIBS} qor-teste-suporte GTest::gtest GTest::gmock GTest::gtest_main)
  set(_serial FALSE)
  if(T_SERIAL)
    set(_serial TRUE)
  endif()
  # A test that hangs (a thread that never ends, a join that never returns) fails after ten minutes
  # instead of holding the whole run.
  set(_propriedades TIMEOUT 600 ENVIRONMENT "QOR_DADOS_TESTE=${PROJECT_SOURCE_DIR}/tests/dados" RUN_SERIAL ${_serial})
  if(T_PONTEIRO)
    gtest_discover_tests(${nome} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${T_PONTEIRO}" PROPERTIES ${_propriedades})
    gtest_discover_tests(${nome} DISCOVERY_TIMEOUT 60 TEST_FILTER "${T_PONTEIRO}"
      PROPERTIES ${_propriedades} RESOURCE_LOCK ponteiro_da_tela)
  else()
    gtest_discover_tests(${nome} DISCOVERY_TIMEOUT 60 PROPERTIES ${_propriedades})
  endif()
endfunction()
