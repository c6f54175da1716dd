# The version of Debian's nlohmann-json3-dev that this build reads.
set(PACKAGE_VERSION 3)
set(PACKAGE_VERSION_COMPATIBLE TRUE)
