# Run by cpack after it has staged the installed files and before it builds the package: adds what
# Debian asks of a package (compressed manual pages, the copyright file, the README, the changelog) and the
# dependency on the libraries the program loads with dlopen.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
cmake_policy(PUSH)
cmake_policy(VERSION 3.20)

set(stage "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${stage}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${doc}")

function(gzip_file path)
  execute_process(COMMAND gzip -9nf "${path}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${path} failed: ${rc}")
  endif()
endfunction()

file(GLOB pages "${stage}/${CPACK_BYTARAM_MANDIR}/man*/*.[1-9]")
foreach(page IN LISTS pages)
  gzip_file("${page}")
endforeach()

configure_file("${CPACK_BYTARAM_COPYRIGHT}" "${doc}/copyright" COPYONLY)
# terminfo is linked into the program on purpose (its resident memory; see the README), and the
# terminal database it reads stays the system's.
file(MAKE_DIRECTORY "${stage}/share/lintian/overrides")
file(WRITE "${stage}/share/lintian/overrides/${CPACK_PACKAGE_NAME}"
  "# terminfo is linked in to save resident memory; the terminfo database is still read at run time.\n"
  "${CPACK_PACKAGE_NAME}: embedded-library ncurses [usr/bin/${CPACK_PACKAGE_NAME}]\n")
# Debian compresses documentation of more than 4 kB.
configure_file("${CPACK_BYTARAM_README}" "${doc}/README.md" COPYONLY)
file(SIZE "${doc}/README.md" readme_size)
if(readme_size GREATER 4096)
  gzip_file("${doc}/README.md")
endif()

# A native package's changelog, one entry for the version built (the date follows
# SOURCE_DATE_EPOCH when it is set, so that a rebuild can give the same package).
string(TIMESTAMP when "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${doc}/changelog"
  "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
  "  * Release ${CPACK_PACKAGE_VERSION}.\n\n"
  " -- ${CPACK_PACKAGE_CONTACT}  ${when}\n")
gzip_file("${doc}/changelog")

# A library loaded with dlopen: the package that holds it, at the lowest version that has every
# function the program looks up in it (from the package's symbols file; its shlibs file when it
# has none). The program's look-ups are the strings of the binary that name the library's symbols.
set(binary "${stage}/bin/${CPACK_PACKAGE_NAME}")
# The binary's strings, one a line, as a plain text (a CMake list would break at brackets). A name
# may end a longer run: the optimiser can keep a literal of known length without its NUL (one of
# 16 bytes loaded as a whole), so that the next string follows it directly.
execute_process(COMMAND strings -a -n 4 "${binary}" OUTPUT_VARIABLE binary_text RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "strings ${binary} failed: ${rc}")
endif()
function(binary_names name out)
  string(FIND "${binary_text}" "${name}\n" at)
  if(at EQUAL -1)
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

function(dlopen_dependency library out)
  set(${out} "" PARENT_SCOPE)
  get_filename_component(soname "${library}" NAME)
  binary_names("${soname}" named)
  if(NOT named)
    return()  # the program no longer loads it
  endif()
  file(REAL_PATH "${library}" real)
  set(owner "")
  foreach(path IN ITEMS "${library}" "${real}")
    execute_process(COMMAND dpkg-query -S "${path}" OUTPUT_VARIABLE found RESULT_VARIABLE rc ERROR_QUIET)
    if(rc EQUAL 0 AND found MATCHES "^([^ ,]+): ")
      set(owner "${CMAKE_MATCH_1}")  # with its architecture when the package is multi-arch
      break()
    endif()
  endforeach()
  if(owner STREQUAL "")
    message(WARNING "${library} belongs to no installed package: the package does not name it")
    return()
  endif()
  string(REGEX REPLACE ":.*" "" dep "${owner}")

  execute_process(COMMAND dpkg-query --control-path "${owner}" symbols
                  OUTPUT_VARIABLE symbols OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND dpkg-query --control-path "${owner}" shlibs
                  OUTPUT_VARIABLE shlibs OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(symbols)
    file(STRINGS "${symbols}" lines)
    set(template "")
    set(in_block FALSE)
    set(minver "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^([^ |*#][^ ]*) (.*)$")
        set(in_block FALSE)
        if(CMAKE_MATCH_1 STREQUAL soname)
          set(in_block TRUE)
          set(template "${CMAKE_MATCH_2}")
        endif()
      elseif(in_block AND line MATCHES "^ ([^@ ]+)@[^ ]+ ([^ ]+)")
        set(ver "${CMAKE_MATCH_2}")
        binary_names("${CMAKE_MATCH_1}" named)
        if(NOT named)
          continue()
        endif()
        if(minver STREQUAL "")
          set(minver "${ver}")
        else()
          execute_process(COMMAND dpkg --compare-versions "${ver}" gt "${minver}" RESULT_VARIABLE older)
          if(older EQUAL 0)
            set(minver "${ver}")
          endif()
        endif()
      endif()
    endforeach()
    if(NOT template STREQUAL "")
      if(minver STREQUAL "")
        string(REPLACE " #MINVER#" "" template "${template}")
      else()
        string(REPLACE " #MINVER#" " (>= ${minver})" template "${template}")
      endif()
      set(${out} "${template}" PARENT_SCOPE)
      return()
    endif()
  endif()
  if(shlibs AND soname MATCHES "^(.*)\\.so\\.(.*)$")
    set(key "${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ")
    file(STRINGS "${shlibs}" lines)
    foreach(line IN LISTS lines)
      string(FIND "${line}" "${key}" at)
      if(at EQUAL 0)
        string(LENGTH "${key}" skip)
        string(SUBSTRING "${line}" ${skip} -1 dep)
        break()
      endif()
    endforeach()
  endif()
  set(${out} "${dep}" PARENT_SCOPE)
endfunction()

foreach(library IN LISTS CPACK_BYTARAM_DLOPEN_LIBRARIES)
  dlopen_dependency("${library}" dep)
  if(NOT dep STREQUAL "")
    list(APPEND CPACK_DEBIAN_PACKAGE_RECOMMENDS "${dep}")
  endif()
endforeach()
list(JOIN CPACK_DEBIAN_PACKAGE_RECOMMENDS ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
cmake_policy(POP)
