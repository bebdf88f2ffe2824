#include "app/zido9.h"

int main(int argc, char** argv) { return bt::zido9_main(argc, argv); }
