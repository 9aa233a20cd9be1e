// t01run: runs a TOMBOL01 application image.
//   t01run [-lc] [-noadc] app-file [application arguments...]
#include "runtime/startup.h"

int main(int argc, char** argv) { t01::start_up(argc, argv); }
