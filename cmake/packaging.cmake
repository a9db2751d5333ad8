# The Debian packages of a build tree (`make package` builds them from the release build):
# tavrel-agent (the program, its window program, desktop entry, icons and metainfo) and
# tavrel-sandbox (the local stand-in for the services, for trying the app and for tests). The
# libraries each needs are read from its programs by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Tavrel)
set(TAVREL_PACKAGE_MAINTAINER "Tavrel <agent@tavrelbi.org>" CACHE STRING "The Maintainer field of the packages")
set(CPACK_PACKAGE_CONTACT ${TAVREL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 4)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL agent sandbox)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TAVREL_HOMEPAGE_URL})

set(CPACK_DEBIAN_AGENT_PACKAGE_NAME tavrel-agent)
set(CPACK_DEBIAN_AGENT_PACKAGE_SECTION net)
# The session is kept in the desktop's secret store.
set(CPACK_DEBIAN_AGENT_PACKAGE_RECOMMENDS "gnome-keyring")
set(CPACK_COMPONENT_AGENT_DESCRIPTION
    "desktop client of the Tavrel business-intelligence service
A member of a workspace chats with an AI agent about the workspace's business data,
attaches spreadsheets and documents, imports them as data or knowledge, and reads the
insights the service finds on its own.")

set(CPACK_DEBIAN_SANDBOX_PACKAGE_NAME tavrel-sandbox)
set(CPACK_DEBIAN_SANDBOX_PACKAGE_SECTION devel)
set(CPACK_COMPONENT_SANDBOX_DESCRIPTION
    "local stand-in for the services of Tavrel Agent
Serves the Tavrel API and the Appwrite subset that Tavrel Agent uses over HTTPS on
loopback, persisted in SQLite, with an optional demo account.")

include(CPack)
