# The folders of a source tree as layers: one library per folder, each compiled with
# only its own files and those of the folders below it in sight, and each header
# compiled on its own the same way.
#
# The layers file (<source>/layers.txt), read here and by tools/check_layers/check_layers.sh
# by the same rules:
#   - "#" begins a comment, wherever it stands, up to the end of the line;
#   - a line left blank is ignored;
#   - every other line is "Folder: Lower Folders": a folder, a colon, then the folders
#     its code includes directly, separated by blanks, each named on an earlier line.
#     Folder names are made of letters, digits and "_" "-" "." "/".
# A file belongs to the longest folder of the list that holds it; every header and
# source of the tree must belong to one.

# The refusals one a line, as the layer check writes them (an error message of CMake's
# own would be wrapped), then the error.
function(_quivex_refuse_layers refusals)
  if(refusals)
    list(JOIN refusals "\n" lines)
    message("${lines}")
    message(FATAL_ERROR "${QUIVEX_LAYERS_FILE} does not give the layers of the tree")
  endif()
endfunction()

# Reads <source>/layers.txt and sorts the tree's files. Sets QUIVEX_LAYERS (lowest first)
# and, for each folder, QUIVEX_LAYER_BELOW_<folder> (as written), QUIVEX_LAYER_REACH_<folder>
# (itself and every folder below), QUIVEX_LAYER_SOURCES_<folder> (absolute .cpp paths)
# and QUIVEX_LAYER_HEADERS_<folder> (.h paths relative to the source folder).
function(quivex_read_layers source)
  set(QUIVEX_LAYERS_SOURCE_DIR ${source})
  set(QUIVEX_LAYERS_FILE ${source}/layers.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUIVEX_LAYERS_FILE})
  file(READ ${QUIVEX_LAYERS_FILE} text)
  string(REGEX REPLACE "#[^\n]*" "" text "${text}")
  # Characters a list would take apart are in no folder name: make them plain refusals.
  string(REGEX REPLACE "[][;\\]" "?" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(QUIVEX_LAYERS)
  set(errors)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t\r]*$")
      continue()
    endif()
    if(NOT line MATCHES "^[ \t\r]*([A-Za-z0-9_./-]+)[ \t\r]*:([ \t\rA-Za-z0-9_./-]*)$")
      list(APPEND errors "layers file line ${number} is not \"Folder: Lower Folders\"")
      continue()
    endif()
    set(folder ${CMAKE_MATCH_1})
    string(STRIP "${CMAKE_MATCH_2}" below)
    string(REGEX REPLACE "[ \t\r]+" ";" below "${below}")
    set(reach ${folder})
    set(known_below)
    foreach(lower IN LISTS below)
      if(NOT lower IN_LIST QUIVEX_LAYERS)
        list(APPEND errors "layers file: ${folder} names ${lower}, which has no earlier line")
        continue()
      endif()
      list(APPEND known_below ${lower})
      list(APPEND reach ${QUIVEX_LAYER_REACH_${lower}})
    endforeach()
    list(REMOVE_DUPLICATES reach)
    set(QUIVEX_LAYER_REACH_${folder} ${reach})
    set(QUIVEX_LAYER_BELOW_${folder} ${known_below})
    list(APPEND QUIVEX_LAYERS ${folder})
  endforeach()
  _quivex_refuse_layers("${errors}")

  foreach(folder IN LISTS QUIVEX_LAYERS)
    set(QUIVEX_LAYER_SOURCES_${folder})
    set(QUIVEX_LAYER_HEADERS_${folder})
  endforeach()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${QUIVEX_LAYERS_SOURCE_DIR}
    ${QUIVEX_LAYERS_SOURCE_DIR}/*.h ${QUIVEX_LAYERS_SOURCE_DIR}/*.cpp ${QUIVEX_LAYERS_SOURCE_DIR}/*.inl)
  list(SORT files)
  set(outside)
  foreach(file IN LISTS files)
    quivex_layer_of(${file} folder)
    if(folder STREQUAL "")
      list(APPEND outside "in no folder of the layers file: ${file}")
    elseif(file MATCHES "\\.cpp$")
      list(APPEND QUIVEX_LAYER_SOURCES_${folder} ${QUIVEX_LAYERS_SOURCE_DIR}/${file})
    elseif(file MATCHES "\\.h$")
      list(APPEND QUIVEX_LAYER_HEADERS_${folder} ${file})
    endif()
  endforeach()
  _quivex_refuse_layers("${outside}")

  set(QUIVEX_LAYERS_SOURCE_DIR ${QUIVEX_LAYERS_SOURCE_DIR} PARENT_SCOPE)
  set(QUIVEX_LAYERS ${QUIVEX_LAYERS} PARENT_SCOPE)
  foreach(folder IN LISTS QUIVEX_LAYERS)
    foreach(kind BELOW REACH SOURCES HEADERS)
      set(QUIVEX_LAYER_${kind}_${folder} ${QUIVEX_LAYER_${kind}_${folder}} PARENT_SCOPE)
    endforeach()
  endforeach()
endfunction()

# The folder of a path relative to the source folder: the longest one of the list
# that holds it, empty when none does.
function(quivex_layer_of path out)
  set(best "")
  string(LENGTH "${best}" best_length)
  foreach(folder IN LISTS QUIVEX_LAYERS)
    string(LENGTH "${folder}/" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    if(head STREQUAL "${folder}/" AND length GREATER best_length)
      set(best ${folder})
      set(best_length ${length})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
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
    set(content "#include \"${header}\"\n")
    set(written "")
    if(EXISTS ${source})
      file(READ ${source} written)
    endif()
    # Rewritten only when it changes, so that a new configure compiles nothing again.
    if(NOT written STREQUAL content)
      file(WRITE ${source} "${content}")
    endif()
    list(APPEND sources ${source})
  endforeach()
  add_library(${library}_headers OBJECT ${sources})
  quivex_layer_sees(${library}_headers ${folder})
  target_link_libraries(${library}_headers PRIVATE ${users})
  # Only whether each compiles counts.
  target_compile_options(${library}_headers PRIVATE -O0 -g0)
endfunction()
