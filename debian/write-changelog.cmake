# Writes debian/changelog from the release facts of cmake/release.cmake and the maintainer named in
# debian/control, so that the packages carry the version written there and nowhere else.
# Run with -DCHANGELOG=path/to/debian/changelog -P debian/write-changelog.cmake
get_filename_component(top "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
include(${top}/cmake/release.cmake)
file(STRINGS ${top}/debian/control source REGEX "^Source:")
file(STRINGS ${top}/debian/control maintainer REGEX "^Maintainer:")
string(REGEX REPLACE "^Source: *" "" source "${source}")
string(REGEX REPLACE "^Maintainer: *" "" maintainer "${maintainer}")
execute_process(COMMAND date -u -R -d "${MORVA_RELEASE_DATE} 12:00 UTC"
                OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(WRITE "${CHANGELOG}" "${source} (${MORVA_VERSION}) unstable; urgency=medium

  * Release ${MORVA_VERSION}: the roulette game ruleta, the guide morva-talindos and the
    RTF-to-text tool rtf2text.

 -- ${maintainer}  ${date}
")
