# The folders of a source tree as layers: one library per folder, each compiled with
# only its own files and those of the folders below it in sight, and each header
# compiled on its own the same way.
#
# The layers file (<source>/layers.txt) has one reader, tools/check_layers/check_layers.sh,
# which gives its rules: the configure takes the layers and the tree's files from it,
# and the build runs it over the tree's includes before it compiles any folder, so that
# an include the layers do not allow fails the build however it is written.

set(QUIVEX_LAYER_CHECK ${CMAKE_CURRENT_LIST_DIR}/../tools/check_layers/check_layers.sh)
get_filename_component(QUIVEX_LAYER_CHECK ${QUIVEX_LAYER_CHECK} ABSOLUTE)

# Writes the file only when its content changes, so that a new configure makes nothing
# that depends on it again.
function(_quivex_write_changed path content)
  set(written "")
  if(EXISTS ${path})
    file(READ ${path} written)
  endif()
  if(NOT written STREQUAL content)
    file(WRITE ${path} "${content}")
  endif()
endfunction()

# Reads <source>/layers.txt and sorts the tree's files. Sets QUIVEX_LAYERS (lowest first)
# and, for each folder, QUIVEX_LAYER_BELOW_<folder> (as written), QUIVEX_LAYER_REACH_<folder>
# (itself and every folder below), QUIVEX_LAYER_SOURCES_<folder> (absolute .cpp paths)
# and QUIVEX_LAYER_HEADERS_<folder> (.h paths relative to the source folder). Adds the
# target quivex_layer_check, which every target given a view by quivex_layer_sees waits
# for.
function(quivex_read_layers source)
  set(QUIVEX_LAYERS_SOURCE_DIR ${source})
  set(QUIVEX_LAYERS_FILE ${source}/layers.txt)
  # A file added or removed configures again: the folders' lists come from the check.
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${source}/*.h ${source}/*.cpp ${source}/*.inl)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUIVEX_LAYERS_FILE} ${QUIVEX_LAYER_CHECK})
  execute_process(COMMAND bash ${QUIVEX_LAYER_CHECK} --cmake ${source}
    OUTPUT_VARIABLE layers ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    # The faults one a line, as the check writes them (an error message of CMake's own
    # would be wrapped), then the error.
    message("${layers}${errors}")
    message(FATAL_ERROR "${QUIVEX_LAYERS_FILE} does not give the layers of the tree")
  endif()
  set(layers_code ${CMAKE_BINARY_DIR}/layers/layers.cmake)
  _quivex_write_changed(${layers_code} "${layers}")
  include(${layers_code})
  foreach(folder IN LISTS QUIVEX_LAYERS)
    list(TRANSFORM QUIVEX_LAYER_SOURCES_${folder} PREPEND ${source}/)
  endforeach()

  # The includes are checked again whenever a file of the tree changes.
  set(stamp ${CMAKE_BINARY_DIR}/layers/check.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND bash ${QUIVEX_LAYER_CHECK} --quiet ${source}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${QUIVEX_LAYER_CHECK} ${QUIVEX_LAYERS_FILE} ${files}
    COMMENT "Checking the includes between the folders of ${source}"
    VERBATIM)
  add_custom_target(quivex_layer_check DEPENDS ${stamp})

  set(QUIVEX_LAYERS_SOURCE_DIR ${QUIVEX_LAYERS_SOURCE_DIR} PARENT_SCOPE)
  set(QUIVEX_LAYERS ${QUIVEX_LAYERS} PARENT_SCOPE)
  foreach(folder IN LISTS QUIVEX_LAYERS)
    foreach(kind BELOW REACH SOURCES HEADERS)
      set(QUIVEX_LAYER_${kind}_${folder} ${QUIVEX_LAYER_${kind}_${folder}} PARENT_SCOPE)
    endforeach()
  endforeach()
endfunction()

# quivex_<folder>, with "/" as "_": Sample -> quivex_sample, GL/Displays -> quivex_gl_displays.
function(quivex_layer_library folder out)
  string(TOLOWER "quivex_${folder}" name)
  string(REPLACE "/" "_" name "${name}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# Gives the target the include path of a folder: links to that folder and every one
# below it, made anew at each configure.
function(quivex_layer_sees target folder)
  string(REPLACE "/" "_" view_name "${folder}")
  set(view ${CMAKE_BINARY_DIR}/layers/${view_name})
  get_property(made GLOBAL PROPERTY QUIVEX_VIEW_${view_name})
  if(NOT made)
    # Only links are removed, never what they point to.
    file(GLOB entries LIST_DIRECTORIES true ${view}/*)
    foreach(entry IN LISTS entries)
      if(IS_SYMLINK ${entry})
        file(REMOVE ${entry})
      elseif(IS_DIRECTORY ${entry})
        file(GLOB inner LIST_DIRECTORIES true ${entry}/*)
        foreach(link IN LISTS inner)
          if(IS_SYMLINK ${link})
            file(REMOVE ${link})
          endif()
        endforeach()
      endif()
    endforeach()
    foreach(seen IN LISTS QUIVEX_LAYER_REACH_${folder})
      get_filename_component(parent ${view}/${seen} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${QUIVEX_LAYERS_SOURCE_DIR}/${seen} ${view}/${seen} SYMBOLIC)
    endforeach()
    set_property(GLOBAL PROPERTY QUIVEX_VIEW_${view_name} TRUE)
  endif()
  target_include_directories(${target} PRIVATE ${view})
  add_dependencies(${target} quivex_layer_check)
endfunction()

# The folder's library, linked to the folders below it and to the further targets
# given: a static library of its sources, an interface library when it has headers
# only.
function(quivex_add_layer_library folder)
  quivex_layer_library(${folder} library)
  if(QUIVEX_LAYER_SOURCES_${folder})
    add_library(${library} STATIC ${QUIVEX_LAYER_SOURCES_${folder}})
    quivex_layer_sees(${library} ${folder})
    set(scope PUBLIC)
  else()
    add_library(${library} INTERFACE)
    set(scope INTERFACE)
  endif()
  foreach(lower IN LISTS QUIVEX_LAYER_BELOW_${folder})
    quivex_layer_library(${lower} lower_library)
    target_link_libraries(${library} ${scope} ${lower_library})
  endforeach()
  if(ARGN)
    target_link_libraries(${library} ${scope} ${ARGN})
  endif()
endfunction()

# Compiles each header of the folder on its own, with the folder's include path and
# what the targets given (the folder's library when none) bring: a header must include
# what it uses, and nothing above its folder, whoever includes it.
function(quivex_compile_headers_alone folder)
  if(NOT QUIVEX_LAYER_HEADERS_${folder})
    return()
  endif()
  quivex_layer_library(${folder} library)
  set(users ${ARGN})
  if(NOT users)
    set(users ${library})
  endif()
  set(sources)
  foreach(header IN LISTS QUIVEX_LAYER_HEADERS_${folder})
    set(source ${CMAKE_BINARY_DIR}/layers/headers/${header}.cpp)
    _quivex_write_changed(${source} "#include \"${header}\"\n")
    list(APPEND sources ${source})
  endforeach()
  add_library(${library}_headers OBJECT ${sources})
  quivex_layer_sees(${library}_headers ${folder})
  target_link_libraries(${library}_headers PRIVATE ${users})
  # Only whether each compiles counts.
  target_compile_options(${library}_headers PRIVATE -O0 -g0)
endfunction()
