# Installs the build into a scratch prefix and checks that the guide's program, desktop entry,
# AppStream metainfo and icons land where a desktop looks for them, beside the game, rtf2text and the
# manual pages; that the guide keeps no RUNPATH; and that the desktop files still validate
# (each validation only where its tool is installed).
# Run with -DBUILD_DIR=... -DPREFIX=... -DAPP_ID=... -DDESKTOP_FILE_VALIDATE=... -DAPPSTREAMCLI=...
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(id "${APP_ID}")
foreach(path
        bin/morva-talindos
        share/applications/${id}.desktop
        share/metainfo/${id}.metainfo.xml
        share/icons/hicolor/16x16/apps/morva-talindos.png
        share/icons/hicolor/32x32/apps/morva-talindos.png
        share/man/man1/morva-talindos.1
        games/ruleta
        share/man/man6/ruleta.6
        share/man/es/man6/ruleta.6
        bin/rtf2text
        share/man/man1/rtf2text.1)
    if(NOT EXISTS "${PREFIX}/${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()

# Qt lives where the system keeps it; a RUNPATH would point at a folder nothing installs into.
execute_process(COMMAND readelf -d "${PREFIX}/bin/morva-talindos" OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR dynamic MATCHES "RUNPATH|RPATH")
    message(FATAL_ERROR "the installed guide has a RUNPATH or cannot be read: ${dynamic}")
endif()

file(STRINGS "${PREFIX}/share/applications/${id}.desktop" icon REGEX "^Icon=")
if(NOT icon STREQUAL "Icon=morva-talindos")
    message(FATAL_ERROR "desktop entry names another icon: ${icon}")
endif()

if(DESKTOP_FILE_VALIDATE)
    execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} "${PREFIX}/share/applications/${id}.desktop"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "installed desktop entry does not validate")
    endif()
else()
    message(STATUS "desktop-file-validate is not installed: the desktop entry is not validated")
endif()
if(APPSTREAMCLI)
    execute_process(COMMAND ${APPSTREAMCLI} validate --no-net "${PREFIX}/share/metainfo/${id}.metainfo.xml"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "installed metainfo does not validate")
    endif()
else()
    message(STATUS "appstreamcli is not installed: the metainfo is not validated")
endif()
