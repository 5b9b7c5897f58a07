# packaging.cmake: installing, and the three Debian packages cpack -G DEB makes of the same
# install, laid out as Debian lays out its own:
#   qmvector         (component programs) the programs, their man pages, the completion
#   libqmvector1     (component library)  the shared library in the multiarch folder
#   libqmvector-dev  (component dev)      headers, the .so link, CMake package, qmvector.pc
#   python3-qmvector (component python)   the Python module, where it is built
# each with its copyright (machine-readable, packaging/debian/copyright) and changelog.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QMV_DEBIAN ${CMAKE_SOURCE_DIR}/packaging/debian)
set(QMV_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)

# The library lives in Debian's multiarch folder (lib/x86_64-linux-gnu) under any prefix:
# Debian's loader, CMake and pkg-config look there under /usr/local as well as /usr.
if(CMAKE_LIBRARY_ARCHITECTURE AND CMAKE_INSTALL_LIBDIR STREQUAL "lib")
  set(QMV_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
else()
  set(QMV_LIBDIR ${CMAKE_INSTALL_LIBDIR})
endif()

set(QMV_PROGRAMS qmvector-script qmvector-render)
if(QMV_WINDOW)
  list(APPEND QMV_PROGRAMS qmvector)
endif()
# What the packages carry is linked as Debian links its own (dpkg-buildflags' hardening):
# relocations read-only after start-up, all resolved at load.
set(QMV_PACKAGED_TARGETS ${QMV_PROGRAMS} qmvector_library)
if(QMV_PYTHON_BUILT)
  list(APPEND QMV_PACKAGED_TARGETS qmvector_python)
endif()
foreach(target ${QMV_PACKAGED_TARGETS})
  target_link_options(${target} PRIVATE -Wl,-z,relro -Wl,-z,now)
endforeach()

# Files compressed as Debian wants them: the most, and without a time stamp, so a rebuild
# gives the same bytes.
find_program(QMV_GZIP gzip REQUIRED)
function(qmv_gzip input output)
  add_custom_command(OUTPUT ${output} COMMAND ${QMV_GZIP} -9nc ${input} > ${output}
                     DEPENDS ${input} COMMENT "Compressing ${output}" VERBATIM)
endfunction()

# The programs: a man page of each made from its own --help, so the two cannot drift apart,
# and the bash completion of qmvector-render.
install(TARGETS ${QMV_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
# The completion offers the models of every format the programs read: the extensions of the
# list in platform/file_formats.h, one format a line there, are filled into it here.
file(READ ${CMAKE_SOURCE_DIR}/platform/file_formats.h QMV_FORMATS_HEADER)
string(REGEX MATCH "kModelFormats\\[\\] = {[^;]*};" QMV_MODEL_TABLE "${QMV_FORMATS_HEADER}")
string(REGEX MATCHALL "{\"[^\"]+\", \"[^\"]+\", [01]}" QMV_MODEL_ROWS "${QMV_MODEL_TABLE}")
set(QMV_MODEL_EXTENSIONS)
foreach(row ${QMV_MODEL_ROWS})
  string(REGEX REPLACE "^{\"[^\"]+\", \"([^\"]+)\".*" "\\1" extensions "${row}")
  string(APPEND QMV_MODEL_EXTENSIONS " ${extensions}")
endforeach()
string(STRIP "${QMV_MODEL_EXTENSIONS}" QMV_MODEL_EXTENSIONS)
if(NOT QMV_MODEL_EXTENSIONS MATCHES "^obj ms3d ")
  message(FATAL_ERROR "platform/file_formats.h: no model formats found in kModelFormats")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/platform/file_formats.h ${CMAKE_SOURCE_DIR}/completion/qmvector-render)
configure_file(completion/qmvector-render ${CMAKE_BINARY_DIR}/completion/qmvector-render @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/completion/qmvector-render
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT programs)
find_program(QMV_HELP2MAN help2man)
if(QMV_HELP2MAN)
  set(QMV_MAN_qmvector "show a 3D scene in a window and write its frames as SVG drawings")
  set(QMV_MAN_qmvector-script "run the qmVector viewer without a window, driven by a script")
  set(QMV_MAN_qmvector-render "draw 3D models as an SVG drawing or a PNG picture")
  set(QMV_MAN_PAGES)
  foreach(program ${QMV_PROGRAMS})
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    # A sanitized build would report the process's few start-up allocations at exit.
    add_custom_command(
      OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ${QMV_HELP2MAN} --no-info
              --section=1 "--name=${QMV_MAN_${program}}" --output=${page} $<TARGET_FILE:${program}>
      DEPENDS ${program}
      COMMENT "Writing the man page ${program}(1) from its --help"
      VERBATIM)
    qmv_gzip(${page} ${page}.gz)
    list(APPEND QMV_MAN_PAGES ${page}.gz)
  endforeach()
  add_custom_target(man-pages ALL DEPENDS ${QMV_MAN_PAGES})
  install(FILES ${QMV_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
else()
  message(WARNING "help2man not found (scripts/install-deps installs it): no man pages")
endif()

# The library for other programs: the shared library, its headers, the CMake package that
# find_package(qmvector) reads and the pkg-config file.
install(TARGETS qmvector_library EXPORT qmvectorTargets
        LIBRARY DESTINATION ${QMV_LIBDIR} COMPONENT library NAMELINK_COMPONENT dev
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/qmvector ${CMAKE_BINARY_DIR}/generated/include/qmvector
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
set(QMV_PACKAGE_DIR ${QMV_LIBDIR}/cmake/qmvector)
install(EXPORT qmvectorTargets NAMESPACE qmvector:: DESTINATION ${QMV_PACKAGE_DIR}
        COMPONENT dev)
set(QMV_LICENSE MIT)
configure_package_config_file(cmake/qmvectorConfig.cmake.in
  ${CMAKE_BINARY_DIR}/generated/qmvectorConfig.cmake INSTALL_DESTINATION ${QMV_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/generated/qmvectorConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/generated/qmvectorConfig.cmake
              ${CMAKE_BINARY_DIR}/generated/qmvectorConfigVersion.cmake
        DESTINATION ${QMV_PACKAGE_DIR} COMPONENT dev)
# qmvector.pc names the prefix it is installed under (/usr in the package, the staging
# folder of a cmake --install --prefix), so it is written at install time.
install(CODE "
  set(QMV_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(QMV_PC_LIBDIR \"${QMV_LIBDIR}\")
  set(QMV_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(QMV_PC_VERSION \"${PROJECT_VERSION}\")
  configure_file(\"${CMAKE_SOURCE_DIR}/cmake/qmvector.pc.in\"
                 \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QMV_LIBDIR}/pkgconfig/qmvector.pc\" @ONLY)
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QMV_LIBDIR}/pkgconfig/qmvector.pc\")
" COMPONENT dev)

# Each package's copyright and changelog, in /usr/share/doc/PACKAGE, and what lintian is
# told to pass over (packaging/debian/lintian/PACKAGE says why).
qmv_gzip(${QMV_DEBIAN}/changelog ${QMV_PACKAGING_DIR}/changelog.Debian.gz)
add_custom_target(package-changelog ALL DEPENDS ${QMV_PACKAGING_DIR}/changelog.Debian.gz)
set(QMV_PACKAGES programs:qmvector library:libqmvector1 dev:libqmvector-dev)
if(QMV_PYTHON_BUILT)
  list(APPEND QMV_PACKAGES python:python3-qmvector)
endif()
foreach(pair ${QMV_PACKAGES})
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${QMV_DEBIAN}/copyright ${QMV_PACKAGING_DIR}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  install(FILES ${QMV_DEBIAN}/lintian/${package}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${component})
endforeach()

# The library package's control files: the symbols file, made from the library's own
# dynamic symbols and the versions that first had them, and the trigger that has ldconfig
# learn of the library.
set(QMV_SYMBOLS ${QMV_PACKAGING_DIR}/library/symbols)
add_custom_command(
  TARGET qmvector_library POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:qmvector_library>
          -DSONAME=$<TARGET_SONAME_FILE_NAME:qmvector_library> -DPACKAGE=libqmvector1
          -DVERSION=${PROJECT_VERSION} -DKNOWN=${QMV_DEBIAN}/libqmvector1.symbols
          -DOUTPUT=${QMV_SYMBOLS} -P ${CMAKE_SOURCE_DIR}/cmake/debian_symbols.cmake
  VERBATIM)
set_property(TARGET qmvector_library APPEND PROPERTY LINK_DEPENDS
             ${QMV_DEBIAN}/libqmvector1.symbols)

set(CPACK_PACKAGE_NAME qmvector)
set(CPACK_PACKAGE_VENDOR "qmVector")
set(CPACK_PACKAGE_CONTACT "qmVector developers <qmvector@example.org>")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs library dev)
if(QMV_PYTHON_BUILT)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(QMV_DEBIAN_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries each package's programs and library link become its Depends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The formats the descriptions name: those of the list's named rows, the others as assimp's.
set(QMV_FORMAT_WORDS It reads)
foreach(row ${QMV_MODEL_ROWS})
  if(row MATCHES "^{\"([^\"]+)\", \"[^\"]+\", 1}$")
    string(REPLACE " " ";" name "${CMAKE_MATCH_1},")
    list(APPEND QMV_FORMAT_WORDS ${name})
  endif()
endforeach()
list(APPEND QMV_FORMAT_WORDS and the other formats assimp reads, with textures)
string(REGEX MATCH "kTextureFormats\\[\\] = {[^;]*};" QMV_TEXTURE_TABLE "${QMV_FORMATS_HEADER}")
string(REGEX MATCHALL "{\"[^\"]+\"" QMV_TEXTURE_ROWS "${QMV_TEXTURE_TABLE}")
foreach(row ${QMV_TEXTURE_ROWS})
  string(REGEX REPLACE "^{\"([^\"]+)\"" "\\1," name "${row}")
  list(APPEND QMV_FORMAT_WORDS ${name})
endforeach()
list(POP_BACK QMV_FORMAT_WORDS last)
string(REGEX REPLACE ",$" "." last "${last}")
list(APPEND QMV_FORMAT_WORDS ${last})
# Lines of at most 79 characters, as Debian's descriptions have them.
set(QMV_FORMATS_TEXT "")
set(line "")
foreach(word ${QMV_FORMAT_WORDS})
  string(LENGTH "${line} ${word}" length)
  if(line AND length GREATER 79)
    string(APPEND QMV_FORMATS_TEXT "${line}\n")
    set(line "${word}")
  elseif(line)
    string(APPEND line " ${word}")
  else()
    set(line "${word}")
  endif()
endforeach()
string(APPEND QMV_FORMATS_TEXT "${line}")

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME qmvector)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_RECOMMENDS "bash-completion")
string(CONCAT CPACK_DEBIAN_PROGRAMS_DESCRIPTION
  "3D model viewer that writes its frames as SVG drawings\n"
  "qmVector shows a scene of 3D models in a window, drawn by its own software\n"
  "rasteriser, and writes the frame as an SVG drawing of flat-coloured polygons:\n"
  "only what the frame shows, drop shadows included.\n"
  "\n"
  "${QMV_FORMATS_TEXT}\n"
  "\n"
  "qmvector is the window viewer, qmvector-script runs it without a window,\n"
  "driven by a script, and qmvector-render draws models straight to SVG and PNG\n"
  "files.")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libqmvector1)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
# The shlibs file of the package that has the library (only libqmvector1).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# cpack would call ldconfig from a postinst and postrm of its own; Debian has the package
# activate ldconfig's trigger instead. A postinst and postrm named here, but absent, keep
# cpack from writing its own and are left out of the package.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
    ${QMV_SYMBOLS} ${QMV_DEBIAN}/triggers
    ${QMV_PACKAGING_DIR}/library/none/postinst ${QMV_PACKAGING_DIR}/library/none/postrm)
string(CONCAT CPACK_DEBIAN_LIBRARY_DESCRIPTION
  "library that draws 3D models as SVG drawings and pictures\n"
  "libqmvector draws 3D models as the qmVector viewer does, with its own\n"
  "software rasteriser, into the caller's pixels or as SVG drawings of\n"
  "flat-coloured polygons, through a C interface.\n"
  "\n"
  "${QMV_FORMATS_TEXT}\n"
  "\n"
  "This package holds the shared library.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libqmvector-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libqmvector1 (= ${QMV_DEBIAN_VERSION})")
# The headers were in the one qmvector package of before.
set(CPACK_DEBIAN_DEV_PACKAGE_REPLACES "qmvector (<< ${QMV_DEBIAN_VERSION})")
set(CPACK_DEBIAN_DEV_PACKAGE_BREAKS "qmvector (<< ${QMV_DEBIAN_VERSION})")
string(CONCAT CPACK_DEBIAN_DEV_DESCRIPTION
  "library that draws 3D models as SVG drawings - development files\n"
  "libqmvector draws 3D models as the qmVector viewer does, with its own\n"
  "software rasteriser, into the caller's pixels or as SVG drawings of\n"
  "flat-coloured polygons, through a C interface.\n"
  "\n"
  "This package holds the header qmvector/qmvector.h, the CMake package\n"
  "(find_package(qmvector)) and the pkg-config file qmvector.pc.")
# The Python module, for Debian's python3 (the version it was built for) and numpy. It links
# the library, which dpkg-shlibdeps finds in the build but knows no package of: its
# dependency is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-qmvector)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
if(QMV_PYTHON_BUILT)
  math(EXPR QMV_PYTHON_NEXT "${Python_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "libqmvector1 (= ${QMV_DEBIAN_VERSION}), python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}~), python3 (<< ${Python_VERSION_MAJOR}.${QMV_PYTHON_NEXT}), python3-numpy")
endif()
string(CONCAT CPACK_DEBIAN_PYTHON_DESCRIPTION
  "Python module that draws 3D models and meshes as SVG drawings\n"
  "The module qmvector draws 3D models as the qmVector viewer does, with its own\n"
  "software rasteriser: a world loads model files or takes numpy arrays of\n"
  "vertices and faces (a trimesh or pyvista mesh as it is), and gives its frame\n"
  "as a numpy array and its exact SVG drawing, only what the frame shows, as a\n"
  "string or a file.\n"
  "\n"
  "${QMV_FORMATS_TEXT}")
include(CPack)
