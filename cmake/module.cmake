# Common compile options for every target of the project.
add_library(tavrel_options INTERFACE)
# g++ 12 warns on designated initialisers that leave members to their defaults, the idiom of
# option structs here.
target_compile_options(tavrel_options INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
# The pedantic build's extra warnings (compile-only, beside the dev build). -Wsign-conversion
# and -Wuseless-cast are left out: the first flags index arithmetic everywhere, the second casts
# that are only useless on this platform.
if(TAVREL_PEDANTIC)
  target_compile_options(tavrel_options INTERFACE -Wshadow=local -Wconversion -Wnon-virtual-dtor
                                                  -Wold-style-cast -Woverloaded-virtual -Wsuggest-override
                                                  -Wduplicated-cond -Wlogical-op -Wextra-semi -Wcast-qual)
endif()
# Only the libraries a program calls are loaded with it.
target_link_options(tavrel_options INTERFACE -Wl,--as-needed)

# The code of the programs we ship (the modules, the sandbox and the three programs) exports
# nothing: no library or plug-in calls into it. Hidden symbols stay out of the programs' dynamic
# symbol tables, and the libraries' own calls to inline libstdc++ functions never bind to the
# programs' copies (under the sanitizers JavaScriptCore's would then be checked against types it
# does not know, a vptr report in JSC::VM::~VM). Test programs keep their own code visible: with
# it hidden, LeakSanitizer reports as leaked the atom strings of the JavaScriptCore context that
# unit_shell keeps for the whole run.
add_library(tavrel_hidden_symbols INTERFACE)
target_compile_options(tavrel_hidden_symbols INTERFACE -fvisibility=hidden -fvisibility-inlines-hidden)
if(TAVREL_WERROR)
  target_compile_options(tavrel_options INTERFACE -Werror)
endif()
if(TAVREL_SANITIZE)
  target_compile_options(tavrel_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                  -fno-sanitize-recover=undefined)
  target_link_options(tavrel_options INTERFACE -fsanitize=address,undefined)
endif()

# tavrel_module(NAME <name> DEPS <targets...>): a static library of every .cpp in the calling
# folder (not its subfolders, which are modules of their own).
function(tavrel_module)
  cmake_parse_arguments(M "" "NAME" "DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${M_NAME} STATIC ${_sources})
  target_include_directories(${M_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${M_NAME} PUBLIC tavrel_options ${M_DEPS} PRIVATE tavrel_hidden_symbols)
endfunction()

# tavrel_unit_tests(NAME <name> DEPS <targets...>): one GoogleTest program of every .cpp in the
# calling folder, registered with CTest.
function(tavrel_test_program)
  cmake_parse_arguments(M "" "NAME" "DEPS;LABELS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${M_NAME} ${_sources})
  target_link_libraries(${M_NAME} PRIVATE tavrel_options ${M_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  add_test(NAME ${M_NAME} COMMAND ${M_NAME})
  # A hung test must not eat CI's time.
  set_tests_properties(${M_NAME} PROPERTIES TIMEOUT 600)
  if(M_LABELS)
    set_tests_properties(${M_NAME} PROPERTIES LABELS "${M_LABELS}")
  endif()
endfunction()
