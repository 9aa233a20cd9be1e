# The runtime runs i386 application code inside its own process, so every
# program and test of the tree is built as a 32-bit x86 Linux program.
#
# -m32 goes in CMAKE_<LANG>_COMPILER_ARG1, which CMake puts right behind the
# compiler in every compile and link it runs, its own compiler checks
# included. A user's CMAKE_<LANG>_FLAGS or linker flags do not replace it
# (as they would the *_FLAGS_INIT), so `-DCMAKE_CXX_FLAGS=-O1` still gives
# a 32-bit build; the top CMakeLists.txt refuses a configure that is not one.
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_C_COMPILER_ARG1 -m32)
set(CMAKE_CXX_COMPILER_ARG1 -m32)
set(CMAKE_ASM_COMPILER_ARG1 -m32)
