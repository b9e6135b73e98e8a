# The release facts, written here once: the build passes them to the programs, the guide's Windows
# version record, its desktop metadata and the Debian packages (debian/changelog is made from them).
set(MORVA_VERSION 1.0.0)
set(MORVA_RELEASE_DATE 2026-12-20)
set(MORVA_APP_ID org.example.morva_talindos)
