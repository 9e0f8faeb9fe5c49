# Read by cpack itself (CPACK_PROJECT_CONFIG_FILE), after the configuration the build
# wrote. CPack puts CPACK_PACKAGE_DESCRIPTION_SUMMARY in front of every package's
# description unless it is CPack's default summary; made the default, it leaves each
# package (tesmoro, tesmoro-audio) the summary line its own description starts with.
set(CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}")
