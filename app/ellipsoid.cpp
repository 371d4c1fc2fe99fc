// tarnwick-ellipsoid: the strain ellipsoid of samples of oriented sections without windows, one
// CSV row per sample on standard output.

#include "cli/ellipsoidprogram.h"
#include "cli/programmain.h"

int main(int argc, char *argv[])
{
    using namespace fry::cli;
    return RunProgramMain<EllipsoidSettings>(argc, argv, kEllipsoidProgram, ParseEllipsoidArguments, RunEllipsoid);
}
