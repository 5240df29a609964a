# The installation: every program in one folder of its own with its libraries, its plug-in
# folders and the dataset template beside it (the programs look for all of them "beside the
# program"), links to the programs in bin/, and the desktop program's menu entry, icon and file
# type.  Run paths of $ORIGIN let the programs find their libraries without LD_LIBRARY_PATH:
# the program's folder is where the dynamic loader finds the real file behind a link in bin/.
#
#   <prefix>/bin/{fraxo300,fraxo_cons_3.0,morvane_cons}    links into the program folder
#   <prefix>/lib/fraxo/                                    programs, libraries, engine plug-in,
#                                                          zvconfig.xml, plugins/<kind>/
#   <prefix>/share/applications/fraxo.desktop, share/mime/packages/fraxo.xml,
#   <prefix>/share/icons/hicolor/{32x32,256x256}/apps/fraxo.png
#   <prefix>/share/fraxo/examples/                         datasets and command files
#   <prefix>/share/fraxo/docs                              link to share/doc/fraxo/docs
#   <prefix>/share/doc/fraxo/                              README.md, docs/ (the guides),
#                                                          copyright, changelog.Debian.gz
#   <prefix>/share/man/man1/                               the programs' manual pages
#   <prefix>/share/lintian/overrides/fraxo                 the lintian remarks answered by design
#
# A Debian package of the same installation: cpack -G DEB in the build folder (scripts/package.sh).
include(GNUInstallDirs)
set(FRAXO_INSTALL_PROGRAMDIR "lib/fraxo")

set(fraxo_programs fraxo_cons morvane_cons)
if(TARGET fraxo300)
  list(PREPEND fraxo_programs fraxo300)
endif()
set(fraxo_libraries ostrel005_64 pelmar005_64 drunel005_64 tamblin005_64 vendrix300_64 keldra206_64
    morvane005_64 gravik005_64 plendor005_64)
# The engine plug-in of the module host and the script interpreter, loaded by name from the
# program's folder.
set(fraxo_program_plugins morvanehost skev)
foreach(target ${fraxo_libraries})
  if(TARGET ${target})
    install(TARGETS ${target} LIBRARY DESTINATION ${FRAXO_INSTALL_PROGRAMDIR} NAMELINK_SKIP)
  endif()
endforeach()
install(TARGETS ${fraxo_program_plugins} LIBRARY DESTINATION ${FRAXO_INSTALL_PROGRAMDIR})

# The code that is installed, as Debian builds what it packages: with debug information for the
# debug package (FRAXO_DEBUG_INFO, line tables and function descriptions by default, enough for
# a backtrace with files and lines; -g gives local variables as well), its buffer functions
# checked where the compiler can tell their sizes (_FORTIFY_SOURCE, which needs -O2), and its
# relocations all done and then made read-only before a program starts (-z relro -z now).  The
# static libraries of the programs take the same options; the test programs' own code keeps
# the build's flags.  The sanitizer and fuzz builds check memory their own way and keep theirs.
set(FRAXO_DEBUG_INFO "-g1" CACHE STRING "Debug information of the installed programs and libraries in a Release build (-g0, -g1 or -g)")
function(fraxo_installed_code target)
  get_property(done GLOBAL PROPERTY FRAXO_INSTALLED_CODE_${target})
  if(done)
    return()
  endif()
  set_property(GLOBAL PROPERTY FRAXO_INSTALLED_CODE_${target} TRUE)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:${FRAXO_DEBUG_INFO}>)
  if(NOT FRAXO_SANITIZE AND NOT FRAXO_FUZZ)
    target_compile_definitions(${target} PRIVATE $<$<CONFIG:Release>:_FORTIFY_SOURCE=2>)
  endif()
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "STATIC_LIBRARY")
    target_link_options(${target} PRIVATE LINKER:-z,relro LINKER:-z,now)
  endif()
  get_target_property(links ${target} LINK_LIBRARIES)
  foreach(link ${links})
    if(TARGET ${link})
      get_target_property(imported ${link} IMPORTED)
      get_target_property(linktype ${link} TYPE)
      if(NOT imported AND linktype STREQUAL "STATIC_LIBRARY")
        fraxo_installed_code(${link})
      endif()
    endif()
  endforeach()
endfunction()
foreach(target ${fraxo_libraries} ${fraxo_program_plugins} ${fraxo_programs})
  if(TARGET ${target})
    fraxo_installed_code(${target})
  endif()
endforeach()
install(TARGETS ${fraxo_programs} RUNTIME DESTINATION ${FRAXO_INSTALL_PROGRAMDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/zvconfig.xml DESTINATION ${FRAXO_INSTALL_PROGRAMDIR})
# The product ships no plug-ins of its own: the folders are there for those a site adds.
foreach(kind commands cmodels plotitems smodels)
  install(DIRECTORY DESTINATION ${FRAXO_INSTALL_PROGRAMDIR}/plugins/${kind})
endforeach()

foreach(target ${fraxo_programs})
  set(name $<TARGET_FILE_NAME:${target}>)
  install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin}\")
    file(CREATE_LINK \"../${FRAXO_INSTALL_PROGRAMDIR}/${name}\" \"\${bin}/${name}\" SYMBOLIC)
    message(STATUS \"Installing: \${bin}/${name} -> ../${FRAXO_INSTALL_PROGRAMDIR}/${name}\")")
endforeach()

if(TARGET fraxo300)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/gui/zv.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME fraxo.png)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/gui/zv256.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME fraxo.png)
  # The menu entry names the installed program by its path under the prefix of this install.
  install(CODE "
    execute_process(COMMAND \"$<TARGET_FILE:fraxo_desktopfiles>\"
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\"
                            \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/fraxo300\"
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR \"The desktop entry and file type could not be written.\")
    endif()
    message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/fraxo.desktop\")")
endif()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/fraxo/examples)
# The examples' READMEs link the guides as ../../docs/..., as in the tree: a link docs beside the
# examples leads to the installed guides, so those links open there too.
file(RELATIVE_PATH fraxo_docs_from_data "/${CMAKE_INSTALL_DATADIR}/fraxo" "/${CMAKE_INSTALL_DOCDIR}/docs")
install(CODE "
  set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/fraxo/docs\")
  file(CREATE_LINK \"${fraxo_docs_from_data}\" \"\${link}\" SYMBOLIC)
  message(STATUS \"Installing: \${link} -> ${fraxo_docs_from_data}\")")
# The guides keep the tree's layout below the README, whose links name docs/... and
# docs/images/...; the manual pages go where man looks for them.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/resources/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The lintian remarks the package answers by design, with the reasons.
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME fraxo)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs PATTERN man EXCLUDE)
# Debian's changelog and the manual pages, compressed as Debian keeps them (gzip -9n: no name
# or time stamp, so the same tree gives the same files).
set(FRAXO_PACKAGE_RELEASE 1)
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
set(fraxo_compressed "${CMAKE_BINARY_DIR}/debian/changelog=${CMAKE_INSTALL_DOCDIR}/changelog.Debian.gz")
foreach(program fraxo300 fraxo_cons_3.0 morvane_cons)
  list(APPEND fraxo_compressed "${PROJECT_SOURCE_DIR}/docs/man/${program}.1=${CMAKE_INSTALL_MANDIR}/man1/${program}.1.gz")
endforeach()
foreach(pair ${fraxo_compressed})
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 target)
  install(CODE "
    set(target \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${target}\")
    get_filename_component(folder \"\${target}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${folder}\")
    execute_process(COMMAND gzip -9nc \"${source}\" OUTPUT_FILE \"\${target}\" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR \"${source} could not be compressed into \${target}.\")
    endif()
    message(STATUS \"Installing: \${target}\")")
endforeach()

# The Debian package.  Its library dependencies are read from the installed programs and
# libraries by dpkg-shlibdeps (the run-time packages of what scripts/install-deps.sh installs
# for building); the packages the programs need without linking them are named here: Qt's
# platform plug-ins and Mesa's drivers for the desktop program's window and plot pages, the
# fonts its texts are measured in, and the MPI launcher for runs over several processes.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fraxo)
set(CPACK_PACKAGE_VENDOR "Kavoro")
set(CPACK_PACKAGE_CONTACT "Fraxo maintainers <maintainers@users.noreply.c-seed-66db439b.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Hydraulic-fracturing simulator on a lattice of breakable springs")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY fraxo)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${FRAXO_PACKAGE_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# CPack packs the programs and libraries as built; scripts/package.sh strips them and moves
# their debug information into fraxo-dbgsym (a .ddeb beside the package) as Debian's own tools
# do, under /usr/lib/debug/.build-id by each binary's build id.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE OFF)
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/bin")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libgl1-mesa-dri, fonts-dejavu-core, openmpi-bin")
# Lines of the extended description stay within 80 columns, as Debian's tools show them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Rock is a lattice of nodes joined by breakable springs; injected fluid flows
through a network that follows joints and the fractures that open as springs
break. A desktop program (fraxo300), a console program for clusters
(fraxo_cons_3.0) and the host of the framework module library (morvane_cons).")
include(CPack)

# The package unpacked into a scratch root and its programs run from there (label "package",
# run by scripts/test.sh after the other tiers, on the tree they ran on).
if(FRAXO_BUILD_TESTS AND TARGET fraxo300)
  add_test(NAME fraxo_package_tests COMMAND ${PROJECT_SOURCE_DIR}/tests/package/package_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(fraxo_package_tests PROPERTIES LABELS package TIMEOUT 900 RUN_SERIAL TRUE)
endif()
