# Where an installation puts the programs and the C kit, relative to the
# prefix: t01cc finds t01pack beside itself and the kit from its own folder
# (../include/t01, ../lib/t01, ../share/t01), and the CMake package its
# prefix three folders above lib/cmake/t01, so these stay as they are
# whatever GNUInstallDirs would choose (with the prefix /usr on Debian it
# picks lib/<multiarch> for libraries). The man pages and the docs go where
# GNUInstallDirs says.
set(T01_INSTALL_BINDIR bin)
set(T01_INSTALL_INCLUDEDIR include)
set(T01_INSTALL_LIBDIR lib)
set(T01_INSTALL_DATADIR share)
